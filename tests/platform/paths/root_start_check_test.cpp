// A run as root starts nothing that loads code another account could have changed: the
// interpreter of a script, the loader and the library folders an ELF program names, the
// files and folders of the loader variables it is started with. The tree is built once
// in a root-owned temporary folder, with small programs and libraries compiled by the
// system's C compiler; a second account owns one folder of it, holding its interpreter,
// its library (which marks that it ran) and its copy of the system's loader. Each row
// starts a file as the setup program starts one (through the handle that was checked,
// with the environment given), and says which marks the start must leave, or what the
// refusal must name; nothing of the account's may run.
#include "platform/files/elf_loading.h"
#include "platform/files/held_name.h"
#include "platform/paths/native_files.h"
#include "tests/support/c_program.h"
#include "tests/support/local_user.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace tarn::paths {
namespace {

using tarn::testing::CompileC;
using tarn::testing::LocalUser;
using tarn::testing::MarkingC;
using tarn::testing::PlantedLibraryC;

// The system's own loader, as the test program itself names it.
QString systemLoader()
{
    const files::FileHandle self(::open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
    const auto names = files::ReadElfLoadingNames(self.get(), nullptr);
    return names ? QFile::decodeName(names->interpreter) : QString();
}

class RootStartCheck : public ::testing::Test {
public:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "the rule is root's; making the second account needs root too";
        if (!account.exists())
            GTEST_SKIP() << "useradd could not make the test user";
        if (!tarn::testing::HaveCCompiler())
            GTEST_SKIP() << "no C compiler to build the programs with";
        ASSERT_TRUE(top.isValid());
        root = QDir(top.path()).canonicalPath();
        ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 0755), 0);
        for (const char* folder : {"bin", "lib", "ann", "sticky", "marks", "lib2"})
            ASSERT_TRUE(QDir().mkpath(at(folder)));
        ASSERT_EQ(::chmod(QFile::encodeName(at("sticky")).constData(), 01777), 0);
    }

    QString at(const QString& relative) const { return root + u'/' + relative; }

    void write(const QString& relative, const QByteArray& text, mode_t mode = 0755)
    {
        QFile file(at(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(text), text.size());
        file.close();
        ASSERT_EQ(::chmod(QFile::encodeName(at(relative)).constData(), mode), 0);
    }

    void compile(const QString& output, const QByteArray& source, const QStringList& arguments)
    {
        const QString failed = CompileC(source, at(output), arguments);
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    }

    QByteArray marking(const char* name) const { return MarkingC(at(QStringLiteral("marks/")) + QLatin1String(name)); }

    void giveToAccount(const QString& relative)
    {
        ASSERT_EQ(::lchown(QFile::encodeName(at(relative)).constData(), account.uid(), account.gid()), 0);
    }

    // Starts the file as root's runs start one: opened and judged, then started through
    // the handle with exactly `environment`. Empty when it ran, else why it was refused.
    QString start(const QString& relative, const QStringList& environment)
    {
        QString why;
        const files::FileHandle held = OpenFileToRun(at(relative), &why, environment);
        if (!held)
            return why.isEmpty() ? QStringLiteral("refused without a reason") : why;
        std::vector<QByteArray> storage;
        for (const QString& line : environment)
            storage.push_back(line.toLocal8Bit());
        std::vector<char*> envp;
        for (QByteArray& line : storage)
            envp.push_back(line.data());
        envp.push_back(nullptr);
        QByteArray name = QFile::encodeName(at(relative));
        char* argv[] = {name.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, held.get(), held.get());
        pid_t pid = -1;
        const QByteArray file = QFile::encodeName(files::HeldName(held.get()));
        const int error = posix_spawn(&pid, file.constData(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(error, 0);
        int status = 0;
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << relative.toStdString() << " did not run";
        return {};
    }

    QStringList marks() const { return QDir(at(QStringLiteral("marks"))).entryList(QDir::Files, QDir::Name); }

    LocalUser account{QStringLiteral("starts")};
    QTemporaryDir top;
    QString root;
};

struct Row {
    const char* what;
    QString file; // below the tree's top
    QStringList environment;
    QStringList marks;   // left by a start that ran
    QString refusedAt;   // else the file or folder the reason names, below the top
    QString because;
};

TEST_F(RootStartCheck, RootStartsOnlyWhatLoadsNothingAnotherAccountCouldChange)
{
    const QString loader = systemLoader();
    ASSERT_FALSE(loader.isEmpty());
    // The account's interpreter, library and loader.
    write("ann/interp", "#!/bin/sh\n: > " + QFile::encodeName(at("marks/ann-interpreter")) + "\n");
    compile("ann/libplant.so", PlantedLibraryC(at("marks/ann-library")), {"-shared", "-fPIC"});
    ASSERT_TRUE(QFile::copy(loader, at("ann/ld.so")));
    for (const char* name : {"ann", "ann/interp", "ann/libplant.so", "ann/ld.so"})
        giveToAccount(name);
    // Root's own: a chain of two scripts, a library, the same library the account owns
    // in a folder of root's.
    write("bin/own-interp", "#!/bin/sh\n: > " + QFile::encodeName(at("marks/own-script")) + "\n");
    write("bin/own-script", "#!" + QFile::encodeName(at("bin/own-interp")) + " -x\n");
    compile("lib/libplant.so", PlantedLibraryC(at("marks/own-library")), {"-shared", "-fPIC"});
    ASSERT_TRUE(QFile::copy(at("ann/libplant.so"), at("lib2/libplant.so")));
    giveToAccount("lib2/libplant.so");
    // Root's programs, naming what they load.
    write("bin/via-account", "#!" + QFile::encodeName(at("ann/interp")) + "\n");
    write("bin/via-relative", "#!ann/interp\n");
    const QByteArray program = marking("program") + "int plant(void);\nint main(void) { mark(); return plant(); }\n";
    const QByteArray plain = marking("plain") + "int main(void) { mark(); return 0; }\n";
    const auto linked = [&](const QString& folder) { return QStringList{"-L" + at(folder), "-lplant"}; };
    compile("bin/plain", plain, {});
    compile("bin/own-runpath", program, linked("lib") << "-Wl,-rpath,$ORIGIN/../lib");
    compile("bin/account-runpath", program, linked("ann") << "-Wl,-rpath," + at("ann"));
    compile("bin/account-rpath", program, linked("ann") << "-Wl,--disable-new-dtags,-rpath," + at("ann"));
    compile("bin/account-library", program, linked("lib2") << "-Wl,-rpath," + at("lib2"));
    compile("bin/account-loader", plain, {"-Wl,--dynamic-linker=" + at("ann/ld.so")});
    compile("bin/lib-token", plain, {"-Wl,-rpath,$LIB/x"});
    compile("bin/relative-runpath", plain, {"-Wl,-rpath,lib"});
    compile("bin/gone-runpath", plain, {"-Wl,-rpath," + at("sticky/gone")});

    const QString belongs = QStringLiteral("it belongs to ") + account.name();
    const QString othersWrite = QStringLiteral("besides its owner root, it may be written by every account");
    const QString preloadAccount = "LD_PRELOAD=" + at("ann/libplant.so");
    const Row rows[] = {
        {"root's scripts, each the interpreter of the other", "bin/own-script", {}, {"own-script"}, {}, {}},
        {"root's program and library found through $ORIGIN", "bin/own-runpath", {}, {"own-library", "program"}, {}, {}},
        {"root's library preloaded", "bin/plain", {"LD_PRELOAD=" + at("lib/libplant.so"), "LD_BIND_NOW=1"},
         {"own-library", "plain"}, {}, {}},
        {"the account's interpreter", "bin/via-account", {}, {}, "ann", belongs},
        {"an interpreter by a relative path", "bin/via-relative", {}, {}, "bin/via-relative", "not named by an absolute path"},
        {"the account's copy of the loader", "bin/account-loader", {}, {}, "ann", belongs},
        {"a RUNPATH to the account's folder", "bin/account-runpath", {}, {}, "ann", belongs},
        {"an RPATH to the account's folder", "bin/account-rpath", {}, {}, "ann", belongs},
        {"the account's library in root's library folder", "bin/account-library", {}, {}, "lib2/libplant.so", belongs},
        {"a RUNPATH with $LIB", "bin/lib-token", {}, {}, "bin/lib-token", "token other than $ORIGIN"},
        {"a relative RUNPATH", "bin/relative-runpath", {}, {}, "bin/relative-runpath", "no absolute path"},
        {"a missing RUNPATH folder that anyone could make", "bin/gone-runpath", {}, {}, "sticky", othersWrite},
        {"the account's library preloaded", "bin/plain", {preloadAccount}, {}, "ann", belongs},
        {"the account's library audits", "bin/plain", {"LD_AUDIT=" + at("ann/libplant.so")}, {}, "ann", belongs},
        {"the account's folder searched first", "bin/account-library", {"LD_LIBRARY_PATH=" + at("ann")}, {}, "ann", belongs},
        {"root's folder of character set converters, between empty entries", "bin/plain",
         {"GCONV_PATH=:" + at("lib") + ":"}, {"plain"}, {}, {}},
        {"the account's folder of character set converters", "bin/plain", {"GCONV_PATH=" + at("lib") + ":" + at("ann")},
         {}, "ann", belongs},
        {"a preloaded library by name alone", "bin/plain", {"LD_PRELOAD=libplant.so"}, {}, "bin/plain", "no absolute path"},
        {"a loader variable the check does not know", "bin/plain", {"LD_NEW_THING=" + at("ann")}, {}, "bin/plain",
         "LD_NEW_THING"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QDir(at("marks")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(at("marks")));
        const QString why = start(row.file, row.environment);
        EXPECT_EQ(marks(), row.marks);
        if (row.refusedAt.isEmpty()) {
            EXPECT_TRUE(why.isEmpty()) << why.toStdString();
            continue;
        }
        EXPECT_TRUE(why.startsWith(at(row.file) + QStringLiteral(": "))) << why.toStdString();
        EXPECT_TRUE(why.contains(at(row.refusedAt) + QStringLiteral(": "))) << why.toStdString();
        EXPECT_TRUE(why.contains(row.because)) << why.toStdString();
    }
}

} // namespace
} // namespace tarn::paths

#include "platform/installer/component_key_paths.h"

#include "platform/files/file_handle.h"
#include "platform/files/held_name.h"
#include "platform/installer/msi_database.h"
#include "platform/installer/package_model.h"
#include "platform/installer/product_store.h"
#include "platform/installer/search_places.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace tarn::installer {

namespace {

// Component attributes whose key path is no file or folder.
constexpr int kRegistryKeyPath = 0x4, kOdbcDataSourceKeyPath = 0x20;

// The product's files of a component ("component<TAB>path" records), Windows paths.
QStringList filesOfComponent(const InstalledProduct& product, const QString& component)
{
    QStringList paths;
    const QString prefix = component + QLatin1Char('\t');
    for (const QString& entry : product.files)
        if (entry.startsWith(prefix))
            paths.append(entry.mid(prefix.size()));
    return paths;
}

QString windowsFolderOf(const QString& windowsFile)
{
    return windowsFile.left(windowsFile.lastIndexOf(QLatin1Char('\\')) + 1);
}

} // namespace

void ComponentKeyPaths::readInstalledProducts()
{
    read_ = true;
    for (const QString& code : installedProductCodes(reg_)) {
        const std::optional<InstalledProduct> product = readInstalledProduct(reg_, code);
        if (!product)
            continue;
        // The product's own record names its files by component; which of them is the key
        // file only its package says, kept in the machine root at installation.
        // Opened through the handle of the file the search reached, by the name that
        // stands for that handle: the package library opens what it reads by name.
        const std::optional<SearchedPlace> package = FindSearchable(product->localPackage);
        const files::FileHandle held = package && package->isFile()
            ? files::FileHandle(::openat(package->folder.get(), package->name.constData(),
                                         O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC))
            : files::FileHandle();
        struct stat status {};
        std::unique_ptr<Database> db = held && ::fstat(held.get(), &status) == 0 && S_ISREG(status.st_mode)
            ? Database::open(files::HeldName(held.get()), Database::Mode::ReadOnly)
            : nullptr;
        if (!db || !db->tableExists(QStringLiteral("Component")))
            continue;
        for (const Record& c : db->select(
                 QStringLiteral("SELECT `Component`, `ComponentId`, `Attributes`, `KeyPath` FROM `Component`"))) {
            const QString component = c.text(1), id = c.text(2).toUpper();
            if (id.isEmpty() || keyPaths_.contains(id) || !product->components.contains(component)
                || (c.integer(3).value_or(0) & (kRegistryKeyPath | kOdbcDataSourceKeyPath)))
                continue;
            const QStringList files = filesOfComponent(*product, component);
            if (c.isNull(4)) {
                // The folder is the key path; every file of a component lies in its folder.
                if (!files.isEmpty()) {
                    keyPaths_.insert(id, windowsFolderOf(files.first()));
                    folders_.insert(id);
                }
                continue;
            }
            const QVector<Record> keyFile = db->select(
                QStringLiteral("SELECT `FileName` FROM `File` WHERE `File` = ?"), Record::of({c.text(4)}));
            if (keyFile.isEmpty())
                continue;
            const QString name = longName(keyFile.first().text(1));
            for (const QString& path : files)
                if (path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1).compare(name, Qt::CaseInsensitive) == 0) {
                    keyPaths_.insert(id, path);
                    break;
                }
        }
    }
}

std::optional<QString> ComponentKeyPaths::keyPathOf(const QString& componentId)
{
    if (!read_)
        readInstalledProducts();
    const auto it = keyPaths_.constFind(componentId.toUpper());
    if (it == keyPaths_.cend())
        return std::nullopt;
    return *it;
}

} // namespace tarn::installer

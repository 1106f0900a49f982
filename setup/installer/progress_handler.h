// The setup program's handler of the installer's user-interface messages: shows its
// errors, warnings and questions (unless silent), turns its progress records into a
// position within a total, hands the current action text and numbers to the progress
// store, and answers "cancel" once the user has cancelled.
#pragma once

#include <QString>

#include <array>
#include <functional>

namespace tarn::setup {

class InstallerProgressHandler {
public:
    // Shows a box (text, caption, style flags of the installer) and returns its answer
    // as a dialog result.
    using ShowBox = std::function<int(const QString& text, const QString& caption, unsigned style)>;
    // Stores text, position, maximum, minimum; false once the run is cancelled.
    using StoreProgress = std::function<bool(const QString& text, qint64 position, qint64 maximum, qint64 minimum)>;

    // Texts of the message table for the boxes' headings.
    struct Headings {
        QString fatalError = QStringLiteral("Fatal Error");
        QString error = QStringLiteral("Error");
        QString warning = QStringLiteral("Warning");
        QString filesInUse = QStringLiteral("Files in Use");
        QString outOfDiskSpace = QStringLiteral("Out of Disk Space");
    };

    int handle(unsigned type, const QString& text, const ShowBox& box, const StoreProgress& store);

    static std::array<qint64, 4> ParseProgressFields(const QString& text);

    bool silent = false;
    QString caption;
    Headings headings;

    QString actionText;
    qint64 position = 0;
    qint64 minimum = 0;
    qint64 total = 0;
    qint32 step = 0;
    qint32 direction = 0;
    QString lastInstallerError;

private:
    void progressRecord(const QString& text);
};

} // namespace tarn::setup

// The package edits of a run carried out on a copy of the package that leaves its
// payload streams (cabinets, binaries) out, and the streams the edits changed put back
// into the package. A package of hundreds of megabytes is then edited at the cost of
// its tables, not of its bytes.
#pragma once

#include <QString>

#include <functional>
#include <memory>

class QTemporaryDir;

namespace tarn::setup {

// A file that holds the package's tables as the edits left them: the payload-free copy
// the edits ran on, kept (in its private temporary folder) while the object lives, or
// the package itself. A reader of the tables alone opens it instead of a package of
// hundreds of megabytes, whose whole sector table the database library reads first.
class EditedTables {
public:
    explicit EditedTables(QString packageNative);
    EditedTables(std::shared_ptr<QTemporaryDir> folder, QString copyPath);
    const QString& path() const { return path_; }

private:
    std::shared_ptr<QTemporaryDir> folder_;
    QString path_;
};

// Calls `edits` with the path of the payload-free copy and puts what it changed into
// the package. Where the package cannot be handled so (no compound file this code
// changes, edits that add or drop streams, a copy that cannot be written), `edits`
// runs on the package itself, as the database library does it. The reason for that
// goes to *note (empty when the copy was used).
EditedTables EditPackageThroughCopy(const QString& packageNative, const std::function<void(const QString&)>& edits,
                                    QString* note);

} // namespace tarn::setup

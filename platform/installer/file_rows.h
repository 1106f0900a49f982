// The rows that make, remove, copy and move files and folders beside the package's own
// files: CreateFolder, RemoveFile, MoveFile and DuplicateFile, each for the components
// the run installs or removes. Every change goes through the journal.
#pragma once

#include "platform/installer/row_context.h"

#include <optional>

namespace tarn::installer {

// RemoveFile rows of the components being installed (install modes 1 and 3) and being
// removed (2 and 3): the matching files, then the folders named without a file, when
// empty. Runs before the package's files are installed or removed.
bool removeFileRows(RowContext& rows);

// MoveFile rows of the components being installed: files found on the machine copied
// or moved (options bit 1) into a folder. Like Windows, the removal leaves them.
bool moveFileRows(RowContext& rows);

// CreateFolder rows: the folders made (and recorded, so that the removal takes them
// away when they are empty). DuplicateFile rows: copies of installed files, removed
// with their component. Both after the package's files are installed.
bool createFolderRows(RowContext& rows);
bool duplicateFileRows(RowContext& rows);

// The refusal, naming the table and the row, of the first of these rows that would act
// in this run on a folder or file outside the machine root (or on a name that is no
// plain file name); nullopt when every one stays inside. Asked before anything is done.
std::optional<QString> refusalOfFileRowPaths(const RowContext& rows);

} // namespace tarn::installer

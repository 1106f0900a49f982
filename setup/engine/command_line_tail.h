// The command line after the program's name as one text, as the run keeps it (CMDLINE)
// and as the resume entry starts the program again.
#pragma once

#include <QString>
#include <QStringList>

namespace tarn::setup {

// Each argument that holds a blank or a double quote is written between double quotes.
QString CommandLineTail(const QStringList& arguments);

} // namespace tarn::setup

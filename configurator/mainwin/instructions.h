// The three pages of Help > Instructions, shown one after the other in message boxes.
#pragma once

#include <QString>
#include <QStringList>

namespace tarn::mainwin {

// The pages' texts, first to last.
QStringList InstructionPages();
QString InstructionTitle(int page); // page from 1

// Shows the pages; Cancel on page 1 or 2 ends them.
void ShowInstructions();

} // namespace tarn::mainwin

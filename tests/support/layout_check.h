// Walks the visible controls of a window or screen and reports what a user could not
// see or reach: a control outside the area it must fit into (or outside the widget that
// holds it, which clips it), two controls lying over each other, a caption or text cut.
#pragma once

#include <QStringList>

class QWidget;

namespace tarn::test {

// Every problem found among the visible controls inside `root`, each as one line naming
// the control. `area` is the widget whose rectangle they must lie in (`root` itself or
// an ancestor of it). Tab widgets are walked on their current page only: the caller
// brings each page to the front in turn.
QStringList LayoutProblems(const QWidget& root, const QWidget& area);

// The same for `root` on each page of every tab widget inside it, one page after the other.
QStringList LayoutProblemsOnEveryPage(QWidget& root, const QWidget& area);

} // namespace tarn::test

#include "platform/ui/form_style.h"

#include <algorithm>

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QLayout>
#include <QWidget>

namespace tarn::ui {

namespace {

constexpr int FormFontPoints = 8;
// Beside the caption, a title bar holds the window's icon and its buttons.
constexpr int TitleBarRoom = 120;
// Window managers draw titles in a bold face, often larger than the form font.
constexpr double TitleFontScale = 1.25;

// Widens its window when it is shown or its caption changes, so the caption shows whole.
class TitleKeeper : public QObject {
public:
    explicit TitleKeeper(QWidget& window) : QObject(&window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Before it is shown, a window has not taken its laid-out size yet: resizing it
        // then would keep it from doing so.
        if (watched == &window_ && (event->type() == QEvent::Show ||
                                    (event->type() == QEvent::WindowTitleChange && window_.isVisible())))
            Widen();
        return QObject::eventFilter(watched, event);
    }

private:
    void Widen()
    {
        const QString caption = window_.windowTitle();
        if (caption.isEmpty())
            return;
        const int need = std::min(TitleBarWidth(window_, caption), window_.maximumWidth());
        if (window_.width() < need)
            window_.resize(need, window_.height());
    }

    QWidget& window_;
};

} // namespace

int TitleBarWidth(const QWidget& window, const QString& caption)
{
    QFont title = window.font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * TitleFontScale);
    return QFontMetrics(title).horizontalAdvance(caption) + TitleBarRoom;
}

QFont FormFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Nimbus Sans"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(FormFontPoints);
    return font;
}

void UseFormFont(QWidget& widget)
{
    widget.setFont(FormFont());
    if (widget.isWindow())
        widget.installEventFilter(new TitleKeeper(widget));
}

void Compact(QLayout& layout, const QMargins& margins, int spacing)
{
    layout.setContentsMargins(margins);
    layout.setSpacing(spacing);
}

} // namespace tarn::ui

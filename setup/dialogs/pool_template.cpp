#include "setup/dialogs/pool_template.h"

#include "setup/dialogs/control_factory.h"
#include "setup/dialogs/dialog_handlers.h"
#include "setup/dialogs/property_adapters.h"
#include "setup/dialogs/window_frame.h"
#include "setup/dialogs/wizard_session.h"
#include "setup/forms/form_reader.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>

namespace tarn::setup::dialogs {

namespace {

struct BuildError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void build(PoolTemplate& form, const forms::FormObject& object, DialogControl* parent, QWidget* host, int depth)
{
    const auto cls = ControlClassFromName(object.className);
    if (!cls)
        throw BuildError(("the control class " + object.className + " is not one a dialog may use").toStdString());
    if (depth > forms::kMaxFormNesting)
        throw BuildError("controls nest too deeply");
    QWidget* widget = nullptr;
    if (*cls == ControlClass::TabSheet) {
        auto* tabs = parent && parent->is(ControlClass::PageControl) ? static_cast<QTabWidget*>(parent->widget()) : nullptr;
        widget = new QWidget(tabs ? static_cast<QWidget*>(tabs) : host);
        if (tabs)
            tabs->addTab(widget, QString());
    } else {
        widget = CreateControlWidget(*cls, host);
    }
    auto control = std::make_unique<DialogControl>(&form, *cls, object.className, object.name, widget, parent);
    DialogControl* c = form.addControl(std::move(control));
    for (const forms::FormProperty& p : object.properties)
        ApplyDesignProperty(*c, p.first, p.second);
    WireControlEvents(form, *c);
    QWidget* childHost = widget ? widget : host;
    for (const forms::FormObject& child : object.children)
        build(form, child, c, childHost, depth + 1);
}

// Tab order among the controls of each container, by their TabOrder property.
void applyTabOrder(PoolTemplate& form)
{
    std::map<const DialogControl*, std::vector<DialogControl*>> byParent;
    for (const auto& c : form.controls())
        if (c->widget() && c->tabOrder >= 0)
            byParent[c->parentControl()].push_back(c.get());
    for (auto& [parent, list] : byParent) {
        std::stable_sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->tabOrder < b->tabOrder; });
        for (size_t i = 1; i < list.size(); ++i)
            QWidget::setTabOrder(list[i - 1]->widget(), list[i]->widget());
    }
}

// The tab orders from the dialog down to the control: a control inside a panel comes
// where its panel comes, then in the panel's own order.
std::vector<int> tabPath(const DialogControl& c)
{
    std::vector<int> path;
    for (const DialogControl* at = &c; at; at = at->parentControl())
        path.insert(path.begin(), at->tabOrder);
    return path;
}

bool takesTabFocus(const DialogControl& c, const QWidget& form)
{
    const QWidget* w = c.widget();
    // Of radio buttons that exclude each other, Tab stops at the ticked one only.
    if (const auto* radio = qobject_cast<const QRadioButton*>(w); radio && radio->autoExclusive() && !radio->isChecked())
        return false;
    return w && c.tabOrder >= 0 && w->isEnabled() && w->isVisibleTo(&form) && (w->focusPolicy() & Qt::TabFocus);
}

// A page opens with the focus where the design's tab order starts, as Tab then goes on
// from there: on the first control that can take it.
void focusFirstInTabOrder(PoolTemplate& form)
{
    const DialogControl* first = nullptr;
    std::vector<int> firstPath;
    for (const auto& c : form.controls()) {
        if (!takesTabFocus(*c, form))
            continue;
        std::vector<int> path = tabPath(*c);
        if (!first || path < firstPath) {
            first = c.get();
            firstPath = std::move(path);
        }
    }
    if (first)
        first->widget()->setFocus(Qt::TabFocusReason);
}

} // namespace

PoolTemplate::PoolTemplate(WizardSession& session) : QWidget(nullptr, Qt::Dialog), m_session(session)
{
    // The form's own design, before the design file is loaded into it.
    m_self = std::make_unique<DialogControl>(this, ControlClass::Form, QStringLiteral("TPoolTemplate"),
                                             QStringLiteral("PoolTemplate"), this, nullptr);
    setWindowTitle(QStringLiteral("PoolTemplate"));
    resize(462, 181);
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    setFont(f);
    applyFrame();
    metaTimer.setSingleShot(true);
    connect(&metaTimer, &QTimer::timeout, this, [this] { MetaTimerTimer(*this); });
    timer1.setInterval(1000);
    connect(&timer1, &QTimer::timeout, this, [this] { Timer1Timer(*this); });
}

PoolTemplate::~PoolTemplate()
{
    // The child widgets die after this body, and may still signal as they go: cut them
    // off from the control records first.
    timer1.stop();
    metaTimer.stop();
    for (QObject* child : findChildren<QObject*>()) {
        child->disconnect(this);
        child->removeEventFilter(this);
    }
    m_controls.clear();
}

std::unique_ptr<PoolTemplate> PoolTemplate::FromForm(WizardSession& session, const forms::FormObject& root,
                                                     const QString& designFileName, QString* error)
{
    auto form = std::make_unique<PoolTemplate>(session);
    try {
        for (const forms::FormProperty& p : root.properties)
            ApplyDesignProperty(form->self(), p.first, p.second);
        for (const forms::FormObject& child : root.children)
            build(*form, child, nullptr, form.get(), 1);
    } catch (const BuildError& e) {
        if (error)
            *error = QString::fromStdString(e.what());
        return nullptr;
    }
    applyTabOrder(*form);
    form->applyFrame();
    form->self().hint = designFileName;
    form->timer1.start();
    return form;
}

DialogControl* PoolTemplate::addControl(std::unique_ptr<DialogControl> control)
{
    m_controls.push_back(std::move(control));
    return m_controls.back().get();
}

DialogControl* PoolTemplate::findControl(const QString& name) const
{
    for (const auto& c : m_controls)
        if (c->name().compare(name, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

DialogControl* PoolTemplate::controlOf(const QWidget* widget) const
{
    for (const auto& c : m_controls)
        if (c->widget() == widget)
            return c.get();
    return nullptr;
}

void PoolTemplate::applyFrame()
{
    const WindowFrame frame = FrameOf(*m_self);
    if (windowFlags() != frame.flags)
        setWindowFlags(frame.flags);
    if (frame.fixedSize) {
        setFixedSize(size());
    } else {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

void PoolTemplate::setDesignedSize(const QSize& size)
{
    if (minimumSize() == maximumSize())
        setFixedSize(size);
    else
        resize(size);
}

void PoolTemplate::fire(DialogControl& control, const QString& event, const EventArgs& args)
{
    const QString handler = control.handler(event);
    if (!handler.isEmpty())
        RunDialogHandler(handler, *this, control, args);
}

void PoolTemplate::closeEvent(QCloseEvent* event)
{
    if (FormCloseQuery(*this))
        event->accept();
    else
        event->ignore();
}

void PoolTemplate::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FormShow(*this);
    // Only when the page opens: a window restored from the task bar keeps its focus.
    if (!event->spontaneous())
        focusFirstInTabOrder(*this);
}

void PoolTemplate::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        FormMinimised(*this);
    // Back from another window (the folder chooser, a file manager): its folders may
    // have changed meanwhile.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        ListFolderControlsAgain(*this);
}

void PoolTemplate::keyPressEvent(QKeyEvent* event)
{
    // Keys that the focused control did not take: Enter and Escape press the dialog's
    // default and cancel buttons, as on any desktop dialog.
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (QAbstractButton* button = ButtonForKey(*this, event->key())) {
            event->accept();
            button->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

bool PoolTemplate::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    DialogControl* c = widget ? controlOf(widget) : nullptr;
    if (!c && widget && widget->parentWidget())
        c = controlOf(widget->parentWidget()); // a tree view's viewport
    if (!c)
        return false;
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        EventArgs args;
        args.button = mouse->button();
        args.position = mouse->position().toPoint();
        if (c->is(ControlClass::Label) || c->is(ControlClass::Image))
            fire(*c, kOnClick, args);
        else if (c->is(ControlClass::Shape) || c->is(ControlClass::TreeView))
            fire(*c, kOnMouseUp, args);
    } else if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        EventArgs args;
        args.key = key->key() == Qt::Key_Menu ? 93 : key->key();
        if (c->is(ControlClass::MaskEdit) || c->is(ControlClass::TreeView))
            fire(*c, kOnKeyUp, args);
    }
    return false;
}

} // namespace tarn::setup::dialogs

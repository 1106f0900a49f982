#pragma once
// A font held by reference: every holder sees a change of one of its attributes and hears
// about it by the attribute's name ("Bold", "Size", ...).
#include <QFont>
#include <QObject>
#include <memory>

namespace tarn::hyperlink {

class FontObject : public QObject {
    Q_OBJECT
public:
    explicit FontObject(const QFont& font = QFont(), QObject* parent = nullptr);
    static std::shared_ptr<FontObject> create(const QFont& font) { return std::make_shared<FontObject>(font); }

    QFont font() const { return font_; }

    void setName(const QString& family);
    void setSize(qreal points);
    void setBold(bool bold);
    void setItalic(bool italic);
    void setUnderline(bool underline);
    void setStrikethrough(bool strikethrough);
    void setWeight(int weight);

signals:
    void fontChanged(const QString& attribute);

private:
    void change(const QString& attribute, const QFont& changed);

    QFont font_;
};

using FontRef = std::shared_ptr<FontObject>;

} // namespace tarn::hyperlink

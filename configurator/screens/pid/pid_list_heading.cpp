#include "configurator/screens/pid/pid_list_heading.h"

#include "configurator/screens/pid/pid_record.h"

#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace tarn::screens::pid {

QString AlignedPidListHeading()
{
    // A record whose fields are the heading's own words: the record's layout puts each
    // word in its column.
    PidRecordFields fields;
    fields.number = 1;
    fields.gains = {QStringLiteral("KP"), QStringLiteral("KI"), QStringLiteral("KD"), QStringLiteral("Kg")};
    fields.tdoText = QStringLiteral("T'do");
    fields.texcText = QStringLiteral("Texc");
    fields.generatorName = QStringLiteral("Generator Information");
    const QString record = BuildPidRecord(fields);
    const QString numberPart = RecordNumberField(1) + QStringLiteral(".  ");
    return QStringLiteral("Record").leftJustified(numberPart.size(), u' ') + record.mid(numberPart.size());
}

PidListColumnHeading::PidListColumnHeading(QComboBox* list, QWidget* parent) : QLabel(AlignedPidListHeading(), parent)
{
    setAccessibleName(PidListColumnsCaption);
    // Right above the list whatever height the layout gives the line.
    setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    AlignWith(list);
}

void PidListColumnHeading::AlignWith(QComboBox* list)
{
    setFont(list->font());
    setIndent(TextStart(list));
}

int PidListColumnHeading::TextStart(const QComboBox* list)
{
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.editable = list->isEditable();
    option.frame = list->hasFrame();
    const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
    // The style draws the shown entry one pixel inside its field.
    return field.x() + 1;
}

} // namespace tarn::screens::pid

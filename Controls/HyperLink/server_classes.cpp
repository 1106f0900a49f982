/*
 * Holds the fixed table of the three served classes (windowed control, windowless control and
 * property page), each with its class identifier, ProgID and description. The table is built once
 * on first use; registration walks it and DllGetClassObject looks classes up in it.
 */
#include "Controls/HyperLink/server_classes.h"

#include "Controls/HyperLink/library_identity.h"

namespace tarn::hyperlink {

const QList<ServerClass>& serverClasses()
{
    static const QList<ServerClass> classes = {
        {ServerClassKind::WindowedControl, QUuid(QStringLiteral("{253BA974-9CFC-4B9F-8399-6B74111850F5}")),
         "CELTA.CELTAHyperLink", kWindowedDescription},
        {ServerClassKind::WindowlessControl, QUuid(QStringLiteral("{E976E482-16C2-421C-AD00-3D7144FEF42A}")),
         "CELTA.CELTAHyperLinkWL", kWindowlessDescription},
        {ServerClassKind::PropertyPage, QUuid(QStringLiteral("{0610F406-654B-4C7C-97EF-E5D25647F10B}")),
         "CELTA.HyperLinkPage", kPageDescription},
    };
    return classes;
}

// Linear search of the table. An unknown identifier gives nullptr, which DllGetClassObject reports
// as class not available.
const ServerClass* serverClassFor(const QUuid& clsid)
{
    for (const ServerClass& c : serverClasses())
        if (c.clsid == clsid)
            return &c;
    return nullptr;
}

QUuid typeLibraryId()
{
    static const QUuid id(QStringLiteral("{459C296F-ACA4-4900-A2C7-CCCE97487E67}"));
    return id;
}

QString registryForm(const QUuid& id)
{
    // Example: an identifier becomes "{…}" with braces and hex digits in upper case.
    return id.toString(QUuid::WithBraces).toUpper();
}

} // namespace tarn::hyperlink

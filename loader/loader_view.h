#pragma once
// What the loader's logic needs of its main window; the Qt window implements
// it, tests record it.
#include "loader/version_reply.h"

#include <QPointF>
#include <QString>

namespace tarn::loader {

enum class LoaderControl { GetInfo, StartTransfer, MenuStart, MenuExit, MenuCommConfig, MenuViewUpgradeFile };

class LoaderView {
public:
    virtual ~LoaderView() = default;

    virtual void showStatus(const QString& text) = 0;
    virtual void clearList(InfoList list) = 0;
    virtual void addListItem(InfoList list, const QString& text) = 0;
    virtual void setControlEnabled(LoaderControl control, bool enabled) = 0;
    // The window's top left in twips, as the settings keep it.
    virtual void moveToTwips(const QPointF& topLeft) = 0;

    virtual void showPortDialog() = 0;                 // modeless
    virtual void showUpgradeDisplay() = 0;             // modal; reads the context's items

    virtual void openProgress(const QString& fileName, qint64 length, int maximum) = 0;
    virtual void setProgress(int value) = 0;
    virtual void closeProgress() = 0;

    // An existing file chosen by the user, or empty when cancelled.
    virtual QString chooseFile(const QString& filter, const QString& initialFolder) = 0;

    virtual void quit() = 0;
};

} // namespace tarn::loader

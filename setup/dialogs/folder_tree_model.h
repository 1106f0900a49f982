// The model behind the dialogs' folder views (directory list, shell tree, shell list):
// the entries below one top folder, each folder listed through its handle
// (folder_listing.h) only when a view first asks for its children, and each index
// mapped back to its native path. Nothing is watched: a folder is listed anew when it is
// shown or expanded again, and every listed folder when the dialog may have changed
// them (ListAllAgain).
#pragma once

#include "setup/dialogs/folder_listing.h"

#include <QAbstractItemModel>
#include <QFileIconProvider>
#include <QString>

#include <memory>
#include <vector>

namespace tarn::setup::dialogs {

class FolderTreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    FolderTreeModel(ListedEntries listed, QObject* parent);
    ~FolderTreeModel() override;

    // Makes the native folder the top, whose entries are the model's first level.
    void ShowTopFolder(const QString& nativeFolder);
    // The index of the native path below the top, listing the folders on the way;
    // invalid for the top itself and for a path that is not listed there.
    QModelIndex IndexOfPath(const QString& native);
    // The native path of an index; the top folder's for an invalid one.
    QString NativePathOf(const QModelIndex& index) const;
    // Lists the folder of the index (the top for an invalid one) again when it was listed
    // before: what is gone leaves, what is new comes in at its place, and what stays
    // keeps its rows below it, expanded or selected as it was.
    void ListAgain(const QModelIndex& folder);
    // ListAgain for every folder listed so far.
    void ListAllAgain();

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    struct Node;
    Node* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOfNode(const Node* node) const;
    void ListChildren(Node* node);
    void ListNodeAgain(Node* node);
    void RemoveChild(Node* node, int row);
    void InsertChild(Node* node, int row, const FolderEntry& entry);

    ListedEntries listed_;
    QString topNative_;
    std::unique_ptr<Node> top_;
    QFileIconProvider icons_;
};

} // namespace tarn::setup::dialogs

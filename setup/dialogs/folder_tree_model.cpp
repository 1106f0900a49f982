/*
 * Builds a lazily read tree of Node objects below one top folder for Qt item views. Each
 * QModelIndex carries a Node pointer, and NodeOf and IndexOfNode convert between the two, with the
 * top standing for the invalid index. Children are read through FolderEntries when a view calls
 * fetchMore or IndexOfPath walks a path. ListAgain and ListAllAgain reconcile listed folders with
 * the disk by single-row removals and insertions, so views keep their state.
 */
#include "setup/dialogs/folder_tree_model.h"

#include <QDir>
#include <QSet>
#include <QStringList>

namespace tarn::setup::dialogs {

// A node's listed flag means its children have been read. A file starts listed because it has
// nothing to read, so it is never fetched.
struct FolderTreeModel::Node {
    Node() = default;
    Node(const FolderEntry& entry, Node* parentNode, int rowInParent)
        : name(entry.name)
        , isFolder(entry.isFolder)
        , listed(!entry.isFolder)
        , parent(parentNode)
        , row(rowInParent)
    {
    }

    QString name;
    // The default of true suits the top, which is always a folder.
    bool isFolder = true;
    bool listed = false;
    Node* parent = nullptr;
    // The node's position among its parent's children. RemoveChild and InsertChild keep it in
    // step, and IndexOfNode relies on it.
    int row = 0;
    // Nodes are held through unique_ptr, so the raw pointers inside indexes stay valid when the
    // vector reallocates.
    std::vector<std::unique_ptr<Node>> children;
};

FolderTreeModel::FolderTreeModel(ListedEntries listed, QObject* parent)
    : QAbstractItemModel(parent)
    , listed_(listed)
    , top_(std::make_unique<Node>())
{
    // An empty top lists nothing until a folder is shown.
    top_->listed = true;
}

FolderTreeModel::~FolderTreeModel() = default;

void FolderTreeModel::ShowTopFolder(const QString& nativeFolder)
{
    // The reset drops every node, so all earlier indexes become invalid. The new top is unlisted,
    // so a view's first fetchMore reads it.
    beginResetModel();
    topNative_ = QDir::cleanPath(nativeFolder);
    top_ = std::make_unique<Node>();
    endResetModel();
}

QModelIndex FolderTreeModel::IndexOfPath(const QString& native)
{
    const QString clean = QDir::cleanPath(native);
    // The top itself maps to the invalid index, as in NativePathOf.
    if (topNative_.isEmpty() || clean == topNative_)
        return {};
    // Using a prefix with one trailing slash also handles the root "/". Example: top "/home/u" and
    // path "/home/u/a/b" give the parts "a" and "b".
    const QString prefix = topNative_.endsWith(u'/') ? topNative_ : topNative_ + u'/';
    if (!clean.startsWith(prefix))
        return {};
    Node* node = top_.get();
    for (const QString& part : clean.mid(prefix.size()).split(u'/')) {
        // Listing on the way emits row insertions, so attached views see the new rows.
        if (!node->listed)
            ListChildren(node);
        Node* next = nullptr;
        for (const std::unique_ptr<Node>& child : node->children)
            if (child->name == part)
                next = child.get();
        if (!next)
            return {};
        node = next;
    }
    return IndexOfNode(node);
}

QString FolderTreeModel::NativePathOf(const QModelIndex& index) const
{
    QStringList parts;
    // Walks up from the node to the top, collecting names in order from the top down.
    for (const Node* node = NodeOf(index); node != top_.get(); node = node->parent)
        parts.prepend(node->name);
    if (parts.isEmpty())
        return topNative_;
    return (topNative_.endsWith(u'/') ? topNative_ : topNative_ + u'/') + parts.join(u'/');
}

void FolderTreeModel::ListAgain(const QModelIndex& folder)
{
    ListNodeAgain(NodeOf(folder));
}

void FolderTreeModel::ListAllAgain()
{
    // An explicit stack walks the tree depth first. Children are pushed only after their parent is
    // relisted, so rows just removed are never visited.
    std::vector<Node*> pending{top_.get()};
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        ListNodeAgain(node);
        for (const std::unique_ptr<Node>& child : node->children)
            if (child->isFolder && child->listed)
                pending.push_back(child.get());
    }
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const Node* node = NodeOf(parent);
    if (column != 0 || row < 0 || row >= static_cast<int>(node->children.size()))
        return {};
    return createIndex(row, 0, node->children[static_cast<std::size_t>(row)].get());
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const
{
    // A first-level node's parent is the top, which IndexOfNode turns into the invalid index.
    return child.isValid() ? IndexOfNode(NodeOf(child)->parent) : QModelIndex();
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const
{
    // By Qt convention, items in columns other than 0 have no children.
    return parent.column() > 0 ? 0 : static_cast<int>(NodeOf(parent)->children.size());
}

int FolderTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Node* node = NodeOf(index);
    if (role == Qt::DisplayRole)
        return node->name;
    if (role == Qt::DecorationRole)
        return icons_.icon(node->isFolder ? QAbstractFileIconProvider::Folder : QAbstractFileIconProvider::File);
    return {};
}

bool FolderTreeModel::hasChildren(const QModelIndex& parent) const
{
    const Node* node = NodeOf(parent);
    // An unread folder claims children so that a view draws an expander before reading it. Once
    // read, it claims them only if it has some.
    return node->isFolder && (!node->listed || !node->children.empty());
}

bool FolderTreeModel::canFetchMore(const QModelIndex& parent) const
{
    const Node* node = NodeOf(parent);
    return node->isFolder && !node->listed;
}

void FolderTreeModel::fetchMore(const QModelIndex& parent)
{
    Node* node = NodeOf(parent);
    if (node->isFolder && !node->listed)
        ListChildren(node);
}

FolderTreeModel::Node* FolderTreeModel::NodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : top_.get();
}

QModelIndex FolderTreeModel::IndexOfNode(const Node* node) const
{
    // Both the top and the top's null parent map to the invalid index.
    return !node || node == top_.get() ? QModelIndex() : createIndex(node->row, 0, node);
}

void FolderTreeModel::ListChildren(Node* node)
{
    // The folder is marked listed before reading, so an empty or unopenable folder is not read
    // again on every fetch. Only ListAgain reads it afresh.
    node->listed = true;
    const QList<FolderEntry> entries = FolderEntries(NativePathOf(IndexOfNode(node)), listed_);
    if (entries.isEmpty())
        return;
    // The node had no children while unlisted, so the new rows run from 0 to the number of entries
    // minus 1.
    beginInsertRows(IndexOfNode(node), 0, static_cast<int>(entries.size()) - 1);
    for (const FolderEntry& entry : entries)
        node->children.push_back(std::make_unique<Node>(entry, node, static_cast<int>(node->children.size())));
    endInsertRows();
}

void FolderTreeModel::ListNodeAgain(Node* node)
{
    // Files, folders never read, and a top with no folder shown are skipped. An unread folder is
    // read in full on its first fetch anyway.
    if (!node->isFolder || !node->listed || (node == top_.get() && topNative_.isEmpty()))
        return;
    const QList<FolderEntry> entries = FolderEntries(NativePathOf(IndexOfNode(node)), listed_);
    // Looked up by name, so that a folder of many thousand entries is listed again at
    // once rather than in time growing with the square of its size.
    QSet<QString> foldersNow;
    QSet<QString> filesNow;
    for (const FolderEntry& entry : entries)
        (entry.isFolder ? foldersNow : filesNow).insert(entry.name);
    const auto listedNow = [&foldersNow, &filesNow](const Node& child) {
        return (child.isFolder ? foldersNow : filesNow).contains(child.name);
    };
    // Removing from the end keeps the rows still to be checked at their numbers.
    for (int row = static_cast<int>(node->children.size()) - 1; row >= 0; --row)
        if (!listedNow(*node->children[static_cast<std::size_t>(row)]))
            RemoveChild(node, row);
    // What stays is in the listing's order, so the new entries go in between.
    for (int row = 0; row < static_cast<int>(entries.size()); ++row) {
        const FolderEntry& entry = entries[row];
        // Name and kind must both match. Example: children [a, c] and listing [a, b, c]: row 0
        // matches, b is inserted at row 1, then c matches at row 2. A file replaced by a
        // same-named folder is removed above and inserted here.
        const bool there = row < static_cast<int>(node->children.size())
            && node->children[static_cast<std::size_t>(row)]->name == entry.name
            && node->children[static_cast<std::size_t>(row)]->isFolder == entry.isFolder;
        if (!there)
            InsertChild(node, row, entry);
    }
}

void FolderTreeModel::RemoveChild(Node* node, int row)
{
    beginRemoveRows(IndexOfNode(node), row, row);
    node->children.erase(node->children.begin() + row);
    // Renumbers the rows after the gap so that indexes made later point at the right node.
    for (std::size_t i = static_cast<std::size_t>(row); i < node->children.size(); ++i)
        node->children[i]->row = static_cast<int>(i);
    endRemoveRows();
}

void FolderTreeModel::InsertChild(Node* node, int row, const FolderEntry& entry)
{
    beginInsertRows(IndexOfNode(node), row, row);
    node->children.insert(node->children.begin() + row, std::make_unique<Node>(entry, node, row));
    // Rows from the insertion point on shift by one.
    for (std::size_t i = static_cast<std::size_t>(row); i < node->children.size(); ++i)
        node->children[i]->row = static_cast<int>(i);
    endInsertRows();
}

} // namespace tarn::setup::dialogs

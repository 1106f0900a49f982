/*
 * Keeps a web server configuration in memory as a tree of shared StandInNode records, with the
 * W3SVC service at its root holding an empty AppPools container. webService and every child lookup
 * return StandInObject handles that only point into this tree, so changes made through any handle
 * show up in what tests read through service() and site(). put writes to a node's unsaved map,
 * setInfo merges that into stored, and get reads unsaved before stored. invoke records each call
 * as text and, on site nodes, updates Status for the four control methods. A missing child, a
 * duplicate name or an unknown property raises WebServerError.
 */
#include "tests/setup/iis/stand_in_web_server.h"

namespace tarn::setup::testing {

namespace {

// Marks site nodes: createChild gives them an initial Status and user, invoke moves their Status,
// and site() looks them up.
const QString kSiteClass = QStringLiteral("IIsWebServer");

// Holds only a shared pointer, so two handles to the same node edit the same data.
class StandInObject : public WebServerObject {
public:
    explicit StandInObject(std::shared_ptr<StandInNode> node) : m_node(std::move(node)) {}

    QString name() const override { return m_node->name; }
    QString className() const override { return m_node->className; }

    // Throws instead of returning null when the child is absent, so callers must expect
    // WebServerError.
    std::unique_ptr<WebServerObject> child(const QString& className, const QString& name) override
    {
        auto found = m_node->find(className, name);
        if (!found)
            throw WebServerError(QStringLiteral("no ") + className + u' ' + name);
        return std::make_unique<StandInObject>(found);
    }

    // A name already present, compared without case, is refused. A new site gets Status and
    // AnonymousUserName written straight into stored, so they can be read without a setInfo.
    std::unique_ptr<WebServerObject> createChild(const QString& className, const QString& name) override
    {
        if (m_node->find(className, name))
            throw WebServerError(QStringLiteral("already there: ") + className + u' ' + name);
        auto node = std::make_shared<StandInNode>();
        node->className = className;
        node->name = name;
        if (className == kSiteClass) {
            node->stored.insert(QStringLiteral("Status"), kSiteStarted);
            node->stored.insert(QStringLiteral("AnonymousUserName"), kStandInAnonymousUser);
        }
        m_node->children.push_back(node);
        return std::make_unique<StandInObject>(node);
    }

    // For an absent child find returns null, std::find then reaches end, and the error is thrown;
    // otherwise the first matching child is erased.
    void deleteChild(const QString& className, const QString& name) override
    {
        auto& children = m_node->children;
        const auto it = std::find(children.begin(), children.end(), m_node->find(className, name));
        if (it == children.end())
            throw WebServerError(QStringLiteral("nothing to delete: ") + className + u' ' + name);
        children.erase(it);
    }

    // Makes a new handle for each child, in the order the children were added.
    std::vector<std::unique_ptr<WebServerObject>> children() override
    {
        std::vector<std::unique_ptr<WebServerObject>> objects;
        for (const auto& node : m_node->children)
            objects.push_back(std::make_unique<StandInObject>(node));
        return objects;
    }

    // Checks unsaved before stored, so a put can be read back before setInfo. A MimeMap that was
    // never set reads as an empty list; any other unknown property throws, which is what the
    // NoSuchProperty case in the tests depends on.
    QVariant get(const QString& property) override
    {
        if (m_node->unsaved.contains(property))
            return m_node->unsaved.value(property);
        if (m_node->stored.contains(property))
            return m_node->stored.value(property);
        if (property == QLatin1String("MimeMap"))
            return QVariantList();
        throw WebServerError(QStringLiteral("no property ") + property);
    }

    void put(const QString& property, const QVariant& value) override { m_node->unsaved.insert(property, value); }

    // QMap::insert(QMap) overwrites keys already stored. Clearing afterwards means a second
    // setInfo changes nothing.
    void setInfo() override
    {
        m_node->stored.insert(m_node->unsaved);
        m_node->unsaved.clear();
    }

    // For example, AppCreate2 called with the single argument 2 is recorded as "AppCreate2(2)",
    // and several arguments are joined with ", ". Continue counts as started, the same as Start.
    void invoke(const QString& method, const QVariantList& arguments) override
    {
        QStringList texts;
        for (const QVariant& argument : arguments)
            texts << argument.toString();
        m_node->calls << method + u'(' + texts.join(QStringLiteral(", ")) + u')';
        static const QMap<QString, int> states{{"Start", kSiteStarted}, {"Stop", kSiteStopped}, {"Pause", kSitePaused},
                                               {"Continue", kSiteStarted}};
        if (m_node->className == kSiteClass && states.contains(method))
            m_node->stored.insert(QStringLiteral("Status"), states.value(method));
    }

private:
    std::shared_ptr<StandInNode> m_node;
};

} // namespace

// Class and name are both compared without case. The first match in insertion order is returned,
// or null when nothing matches.
std::shared_ptr<StandInNode> StandInNode::find(const QString& childClass, const QString& childName) const
{
    for (const auto& child : children)
        if (child->className.compare(childClass, Qt::CaseInsensitive) == 0 && child->name.compare(childName, Qt::CaseInsensitive) == 0)
            return child;
    return nullptr;
}

// The service starts with the pools container and no sites, so site numbering begins with nothing
// taken.
StandInWebServer::StandInWebServer() : m_service(std::make_shared<StandInNode>())
{
    m_service->className = QStringLiteral("IIsWebService");
    m_service->name = QStringLiteral("W3SVC");
    auto pools = std::make_shared<StandInNode>();
    pools->className = QStringLiteral("IISApplicationPools");
    pools->name = QStringLiteral("AppPools");
    m_service->children.push_back(pools);
}

// Each call makes a new handle over the same root node.
std::unique_ptr<WebServerObject> StandInWebServer::webService()
{
    return std::make_unique<StandInObject>(m_service);
}

// Sites are named by their number in decimal, so 5 is looked up as "5".
std::shared_ptr<StandInNode> StandInWebServer::site(int number) const
{
    return m_service->find(kSiteClass, QString::number(number));
}

} // namespace tarn::setup::testing

// The web server's configuration as the setup program sees it: a tree of named
// configuration objects (the web service, its sites, their virtual folders, the
// application pools) with properties, reached from the web service of the local
// machine. Every name, alias, path and value travels as a value of a call, never as
// part of a path or command text that the server would parse.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <stdexcept>

namespace tarn::setup {

// Any failure of the configuration store: the object cannot be created, an object or
// property is missing, a write is refused.
struct WebServerError : std::runtime_error {
    explicit WebServerError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

class WebServerObject {
public:
    virtual ~WebServerObject() = default;

    virtual QString name() const = 0;
    virtual QString className() const = 0;
    // The child of that class and name; raises when there is none.
    virtual std::unique_ptr<WebServerObject> child(const QString& className, const QString& name) = 0;
    virtual std::unique_ptr<WebServerObject> createChild(const QString& className, const QString& name) = 0;
    virtual void deleteChild(const QString& className, const QString& name) = 0;
    // The children in enumeration order.
    virtual std::vector<std::unique_ptr<WebServerObject>> children() = 0;

    virtual QVariant get(const QString& property) = 0;
    virtual void put(const QString& property, const QVariant& value) = 0;
    // Stores the properties put so far.
    virtual void setInfo() = 0;
    // A method of the object with its arguments as values ("Start", "AppCreate2", ...).
    virtual void invoke(const QString& method, const QVariantList& arguments = {}) = 0;
};

// The web service of the local machine ("localhost/w3svc"); raises when it cannot be
// reached.
class WebServerNamespace {
public:
    virtual ~WebServerNamespace() = default;
    virtual std::unique_ptr<WebServerObject> webService() = 0;
};

// The namespace of this machine. Linux carries no such web server: creating its
// configuration namespace fails, as it does on a Windows machine without one.
std::unique_ptr<WebServerNamespace> CreateWebServerNamespace();

} // namespace tarn::setup

/*
 * Keeps one instance per session by owning a bus name, and passes later starts' files to the
 * owner. Register tries to take the name; when another start holds it, HandOver sends that start a
 * blocking call. On the receiving side the adaptor turns the call into Request, which queues the
 * paths, and Deliver gives them to the handler from the event loop. The queue also bridges the
 * time between Register and SetOpenHandler.
 */
#include "platform/running_instance.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

namespace {

constexpr char kApplicationInterface[] = "org.freedesktop.Application";
// Long enough for a busy viewer to answer; the work itself comes after the answer.
constexpr int kHandOverTimeoutMs = 10000;

// What the desktop's launchers call: Activate shows the program, Open shows
// it with files (URIs), ActivateAction names an action; this program has none.
class ApplicationAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    // Being a child of the instance is what gets the adaptor exported with it, and the instance
    // deletes it.
    explicit ApplicationAdaptor(CRunningInstance& instance)
        : QDBusAbstractAdaptor(&instance), m_instance(instance)
    {
    }

public slots:
    void Activate(const QVariantMap& platformData)
    {
        Q_UNUSED(platformData);
        // An empty list still counts as a request: it means show the window.
        m_instance.Request({});
    }

    void Open(const QStringList& uris, const QVariantMap& platformData)
    {
        Q_UNUSED(platformData);
        QStringList paths;
        for (const QString& uri : uris) {
            const QUrl url(uri);
            // Only local files; a plain path is taken as it is.
            if (url.isLocalFile())
                paths.append(url.toLocalFile());
            else if (url.scheme().isEmpty())
                paths.append(uri);
        }
        m_instance.Request(paths);
    }

    void ActivateAction(const QString& actionName, const QVariantList& parameter,
                        const QVariantMap& platformData)
    {
        Q_UNUSED(actionName);
        Q_UNUSED(parameter);
        Q_UNUSED(platformData);
        m_instance.Request({});
    }

private:
    CRunningInstance& m_instance;
};

}  // namespace

CRunningInstance::CRunningInstance(QString appId, QObject* parent)
    : QObject(parent), m_appId(std::move(appId))
{
}

CRunningInstance::~CRunningInstance()
{
    // A start that did not get the name has nothing on the bus to take back.
    if (!m_bRegistered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(ObjectPath(m_appId));
    bus.unregisterService(m_appId);
}

// Object paths allow only letters, digits and underscores between slashes, so "org.example.my-app"
// becomes "/org/example/my_app". Both sides derive the path here, so they must use the same appId.
QString CRunningInstance::ObjectPath(const QString& appId)
{
    QString path = QLatin1Char('/') + appId;
    path.replace(QLatin1Char('.'), QLatin1Char('/'));
    path.replace(QLatin1Char('-'), QLatin1Char('_'));
    return path;
}

CRunningInstance::Registration CRunningInstance::Register()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return Registration::NoBus;
    new ApplicationAdaptor(*this);
    // The object first, so that a call that comes with the name finds it.
    if (!bus.registerObject(ObjectPath(m_appId), this))
        return Registration::NoBus;
    // Without DontQueueService a start that lost would wait in line and inherit the name later.
    // DontAllowReplacement keeps a later start from taking the name away.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus.interface()->registerService(m_appId, QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_bRegistered = true;
        return Registration::Registered;
    }
    bus.unregisterObject(ObjectPath(m_appId));
    // A valid reply that is not ServiceRegistered means the name is taken; an invalid one means
    // the bus call itself failed.
    return reply.isValid() ? Registration::AnotherRuns : Registration::NoBus;
}

bool CRunningInstance::HandOver(const QStringList& paths) const
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    const QVariantMap platformData;
    QDBusMessage call;
    if (paths.isEmpty()) {
        call = QDBusMessage::createMethodCall(m_appId, ObjectPath(m_appId),
                                              QString::fromLatin1(kApplicationInterface),
                                              QStringLiteral("Activate"));
        call << platformData;
    } else {
        QStringList uris;
        // Paths are made absolute here because the running viewer may have another current
        // directory, and sent as encoded URIs, as Open expects.
        for (const QString& path : paths)
            uris.append(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded));
        call = QDBusMessage::createMethodCall(m_appId, ObjectPath(m_appId),
                                              QString::fromLatin1(kApplicationInterface),
                                              QStringLiteral("Open"));
        call << uris << platformData;
    }
    const QDBusMessage reply = bus.call(call, QDBus::Block, kHandOverTimeoutMs);
    // An error reply or a timeout has another message type, so both count as not reached.
    return reply.type() == QDBusMessage::ReplyMessage;
}

void CRunningInstance::SetOpenHandler(OpenHandler handler)
{
    m_handler = std::move(handler);
    // One shot is enough for any number of held requests, since Deliver empties the queue.
    if (!m_pending.isEmpty())
        QTimer::singleShot(0, this, &CRunningInstance::Deliver);
}

void CRunningInstance::Request(const QStringList& paths)
{
    // Answered at once: opening may show a message box, and the caller
    // should not wait for the user to close it.
    m_pending.append(paths);
    // Without a handler the request just stays queued, and SetOpenHandler schedules its delivery.
    if (m_handler)
        QTimer::singleShot(0, this, &CRunningInstance::Deliver);
}

void CRunningInstance::Deliver()
{
    // The request leaves the queue before the handler runs, so if the handler opens a message box
    // and its event loop calls Deliver again, nothing is delivered twice. A shot that finds the
    // queue already emptied does nothing.
    while (m_handler && !m_pending.isEmpty())
        m_handler(m_pending.takeFirst());
}

#include "running_instance.moc"

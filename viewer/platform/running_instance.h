// One running viewer per desktop session, through the freedesktop
// org.freedesktop.Application interface on the session bus: the first start
// owns the application's bus name; a later start hands its files to it and
// ends. Without a session bus every start simply shows its own window.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class CRunningInstance final : public QObject {
    Q_OBJECT

public:
    enum class Registration {
        NoBus,        // no session bus: this start runs on its own
        Registered,   // this start is the running viewer
        AnotherRuns,  // the name belongs to another start
    };
    // Files to open (none: just show the window), as local paths.
    using OpenHandler = std::function<void(const QStringList& paths)>;

    // appId is the desktop entry's name without ".desktop", a bus name.
    explicit CRunningInstance(QString appId, QObject* parent = nullptr);
    ~CRunningInstance() override;

    Registration Register();
    // Asks the running viewer to open paths (relative ones are taken from
    // the current directory); false when it could not be reached.
    bool HandOver(const QStringList& paths) const;
    // Requests are held until a handler is set, and then reach it in order,
    // each after the call that brought it has been answered.
    void SetOpenHandler(OpenHandler handler);

    // The object path that belongs to the bus name ("/org/example/App").
    static QString ObjectPath(const QString& appId);

    // Called by the bus adaptor.
    void Request(const QStringList& paths);

private:
    void Deliver();

    QString m_appId;
    bool m_bRegistered = false;
    OpenHandler m_handler;
    QList<QStringList> m_pending;
};

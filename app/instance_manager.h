// CInstanceManager: keeps the program to one instance per user. The first start holds a lock file in
// the user's runtime folder and listens on a local socket beside it; a later start finds the lock
// held, hands its object request over through the socket and ends.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

class CInstanceManager : public QObject {
    Q_OBJECT
public:
    // `runtimeFolder` is the user's runtime folder ($XDG_RUNTIME_DIR); the lock and the socket live
    // in its sub-folder "zephra", created with mode 0700.
    explicit CInstanceManager(QString runtimeFolder, QObject* parent = nullptr);
    ~CInstanceManager() override;
    CInstanceManager(const CInstanceManager&) = delete;
    CInstanceManager& operator=(const CInstanceManager&) = delete;

    enum class Role { Primary, HandedOver, Failed };
    // Primary: the lock is taken (a dead holder's lock is taken over) and the server listens on a
    // socket only the user can reach. HandedOver: another instance holds the lock; "selobj <n>" was
    // sent and "ok" read within 2 s (retrying). Failed: neither; *error says why.
    Role Start(std::uint32_t requestedId, QString* error);
    // Primary only: called on the UI thread after a peer's request was stored in RequestedObjectId().
    void SetActivateHandler(std::function<void()> handler);
    // Closes the server, removes the socket and unlocks; the destructor does the same.
    void Release();

    QString FolderPath() const;
    QString LockPath() const;
    QString SocketPath() const;
};

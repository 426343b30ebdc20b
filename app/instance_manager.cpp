#include "app/instance_manager.h"

#include <QDir>
#include <utility>

CInstanceManager::CInstanceManager(QString runtimeFolder, QObject* parent) : QObject(parent) {
    (void)runtimeFolder;
}

CInstanceManager::~CInstanceManager() {
    Release();
}

CInstanceManager::Role CInstanceManager::Start(std::uint32_t /*requestedId*/, QString* error) {
    if (error)
        *error = QStringLiteral("not built yet");
    return Role::Failed;
}

void CInstanceManager::SetActivateHandler(std::function<void()> handler) {
    (void)handler;
}

void CInstanceManager::Release() {}

QString CInstanceManager::FolderPath() const {
    return {};
}
QString CInstanceManager::LockPath() const {
    return {};
}
QString CInstanceManager::SocketPath() const {
    return {};
}

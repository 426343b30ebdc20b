// Stands as Qt's platform plugin "zplat" and tells that it was loaded (marker_library.h). It is no
// platform plugin Qt could use: what is under test is that it is never loaded.
#include <QObject>

#include "testing/marker_library/marker_library.h"

namespace {

__attribute__((constructor)) void TellPlatformMarkerLoaded() {
    marker_library::TellLoaded(reinterpret_cast<const void*>(&TellPlatformMarkerLoaded));
}

}  // namespace

class CMarkerPlatformPlugin : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3" FILE
                          "platform_marker.json")
};

#include "platform_marker.moc"

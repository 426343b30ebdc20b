// A Qt style plugin that tells that it was loaded (marker_library.h) and makes no style.
#include <QStyle>
#include <QStylePlugin>

#include "testing/marker_library/marker_library.h"

namespace {

__attribute__((constructor)) void TellStyleMarkerLoaded() {
    marker_library::TellLoaded(reinterpret_cast<const void*>(&TellStyleMarkerLoaded));
}

}  // namespace

class CMarkerStylePlugin : public QStylePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QStyleFactoryInterface_iid FILE "style_marker.json")

public:
    QStyle* create(const QString&) override { return nullptr; }
};

#include "style_marker.moc"

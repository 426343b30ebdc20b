// The sample library's airplanes and helicopters, built from data/sample with the library tool's
// builder, for the tests of the calculations and the drawings.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "tools/zph-lib/definition_builder.h"
#include "tools/zph-lib/source_reader.h"
#include "tools/zph-lib/testing/sample_source.h"

namespace sample_types {

inline const SLibrarySources& Sources() {
    static const SLibrarySources sources = [] {
        SLibrarySources read;
        std::string error;
        if (!ReadLibrarySources(SampleLibrarySource(), read, error)) {
            throw std::runtime_error("sample library: " + error);
        }
        return read;
    }();
    return sources;
}

// The sample airplane of that name ("737-800"); throws when there is none.
inline std::unique_ptr<CSODefDataAirplane> Airplane(const std::string& name) {
    for (const SAirplaneSource& source : Sources().airplanes) {
        if (source.name == name) {
            auto airplane = std::make_unique<CSODefDataAirplane>();
            std::string error;
            if (!BuildAirplane(source, Sources().library, *airplane, error)) {
                throw std::runtime_error(name + ": " + error);
            }
            return airplane;
        }
    }
    throw std::runtime_error("no sample airplane " + name);
}

inline std::unique_ptr<CSODefDataHelicopter> Helicopter(const std::string& name) {
    for (const SHelicopterSource& source : Sources().helicopters) {
        if (source.name == name) {
            auto helicopter = std::make_unique<CSODefDataHelicopter>();
            std::string error;
            if (!BuildHelicopter(source, Sources().library, *helicopter, error)) {
                throw std::runtime_error(name + ": " + error);
            }
            return helicopter;
        }
    }
    throw std::runtime_error("no sample helicopter " + name);
}

}  // namespace sample_types

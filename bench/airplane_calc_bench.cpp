// The calculation work of one data-sheet page per sample airplane, next to reading the same
// definition from its stored bytes, in one run:
// - BM_AirplanePageCalc: construction with preset 1, BuildAttributeList(1), SteerToMaximum and
//   the dimension points of every offered code at the maximum-steering turn centre, each with its
//   attribute entry (the stored drawings already built, as they are once the first page has drawn);
// - BM_AirplaneCreateData: CreateData over the definition's stored bytes.
// The page's calculation work is meant to cost at most half of the read.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/archive.h"
#include "tools/zph-lib/definition_builder.h"
#include "tools/zph-lib/source_reader.h"
#include "tools/zph-lib/testing/sample_source.h"
#include "vehicles/calc/calc_airplane.h"
#include "vehicles/library/attr_entries.h"
#include "vehicles/library/factory_registry.h"

namespace {

struct SSampleAirplane {
    std::string name;
    std::unique_ptr<CSODefDataAirplane> data;
    std::vector<std::uint8_t> bytes;  // the stored definition
};

std::vector<SSampleAirplane> LoadSamples() {
    SLibrarySources sources;
    std::string error;
    if (!ReadLibrarySources(SampleLibrarySource(), sources, error)) {
        throw std::runtime_error(error);
    }
    std::vector<SSampleAirplane> samples;
    for (const SAirplaneSource& source : sources.airplanes) {
        SSampleAirplane sample;
        sample.name = source.name;
        sample.data = std::make_unique<CSODefDataAirplane>();
        if (!BuildAirplane(source, sources.library, *sample.data, error)) {
            throw std::runtime_error(source.name + ": " + error);
        }
        CSODefArchive archive;
        if (!sample.data->Write(archive)) {
            throw std::runtime_error(source.name + ": not written");
        }
        sample.bytes = archive.GetBuffer();
        sample.data->GetDrawing(7, 5);  // the drawing cache is warm on every page but the first
        samples.push_back(std::move(sample));
    }
    return samples;
}

const std::vector<SSampleAirplane>& Samples() {
    static const std::vector<SSampleAirplane> samples = LoadSamples();
    return samples;
}

void PageCalc(benchmark::State& state, const SSampleAirplane* sample) {
    std::size_t points = 0;
    for (auto _ : state) {
        CSODefCalcAirplane calc(*sample->data, 1);
        calc.BuildAttributeList(1);
        calc.SteerToMaximum();
        const CQM2DPoint centre = calc.GetAirplanePose().turnCentre;
        const CSODefSxeUserDataList& entries = calc.GetAirplaneAttributes().m_entries;
        const CSODefSxeUserData* const none = &CSODefSxeUserDataList::GetEmptyEntry();
        for (const SParamRecord& record : calc.GetParamRecords()) {
            // The drawing hands the attribute entry itself; a code without one gets a plain entry.
            CSODefSxeUserData plain;
            plain.code = record.code;
            plain.displayVariant = 4;
            SCadPlacementRequest request;
            const CSODefSxeUserData& held = entries.Find(record.code);
            request.entry = &held != none ? &held : &plain;
            request.point = centre;
            calc.GetDimensionPoints(request);
            points += request.points.size();
        }
        benchmark::DoNotOptimize(points);
    }
}

void CreateDataFromBytes(benchmark::State& state, const SSampleAirplane* sample) {
    for (auto _ : state) {
        CSODefArchive archive(sample->bytes.data(), sample->bytes.size());
        std::unique_ptr<CSODefDataBase> data = CreateData(archive);
        if (!data) {
            state.SkipWithError("definition not read");
            break;
        }
        benchmark::DoNotOptimize(data.get());
    }
}

const bool s_registered = [] {
    for (const SSampleAirplane& sample : Samples()) {
        benchmark::RegisterBenchmark(("BM_AirplanePageCalc/" + sample.name).c_str(), PageCalc, &sample);
        benchmark::RegisterBenchmark(("BM_AirplaneCreateData/" + sample.name).c_str(), CreateDataFromBytes,
                                     &sample);
    }
    return true;
}();

}  // namespace

// CMatrix3D products: the planar short cut (two IsTwoD matrices, 6 elements), the affine
// product (bottom rows (0, 0, 0, 1), 12 elements) and the full 4x4 product, plus the identity copy.
#include <benchmark/benchmark.h>

#include "geometry/matrix3d.h"

namespace {

CMatrix3D MakePlanar(double heading, double x, double y) {
    CMatrix3D m;
    m.SetRotationZ(heading);
    m.Set(0, 3, x);
    m.Set(1, 3, y);
    return m;
}

CMatrix3D MakeAffine(double a, double b, double c) {
    CMatrix3D m;
    m.SetRotationX(a);
    m.RotateY(b);
    m.RotateZ(c);
    m.Set(0, 3, 1.5);
    m.Set(1, 3, -2.5);
    m.Set(2, 3, 0.75);
    return m;
}

CMatrix3D MakeFull(double a, double b, double c) {
    CMatrix3D m = MakeAffine(a, b, c);
    m.Set(3, 2, 0.01);  // a perspective term: no short cut applies
    return m;
}

void RunProducts(benchmark::State& state, const CMatrix3D& a, const CMatrix3D& b) {
    CMatrix3D left = a;
    for (auto _ : state) {
        benchmark::DoNotOptimize(left);
        CMatrix3D r = left * b;
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PlanarProduct(benchmark::State& state) {
    RunProducts(state, MakePlanar(0.3, 10, 20), MakePlanar(-1.1, 2, 3));
}

void BM_AffineProduct(benchmark::State& state) {
    RunProducts(state, MakeAffine(0.3, -0.2, 1.1), MakeAffine(-0.7, 0.4, 0.2));
}

void BM_FullProduct(benchmark::State& state) {
    RunProducts(state, MakeFull(0.3, -0.2, 1.1), MakeFull(-0.7, 0.4, 0.2));
}

void BM_IdentityProduct(benchmark::State& state) {
    RunProducts(state, CMatrix3D(), MakeAffine(-0.7, 0.4, 0.2));
}

// A placement chain as the drawing code builds it: planar poses composed one after another.
void BM_PlanarChainInPlace(benchmark::State& state) {
    const CMatrix3D step = MakePlanar(0.01, 0.5, 0.0);
    for (auto _ : state) {
        CMatrix3D m;
        for (int i = 0; i < 64; ++i) {
            m *= step;
        }
        benchmark::DoNotOptimize(m);
    }
    state.SetItemsProcessed(64 * state.iterations());
}

}  // namespace

BENCHMARK(BM_PlanarProduct);
BENCHMARK(BM_AffineProduct);
BENCHMARK(BM_FullProduct);
BENCHMARK(BM_IdentityProduct);
BENCHMARK(BM_PlanarChainInPlace);

// Frame cost of the headless engine and tag lookups, at 1,000 and 10,000 objects.
#include <benchmark/benchmark.h>

#include "platform/core/core.h"

namespace {

class Ticker : public te::Component {
  public:
    void on_frame() override { ++frames; }
    int frames = 0;
};

// `n` objects with a trivial per-frame component; one in ten tagged, the wanted tag last.
void fill(te::Engine& engine, int n) {
    for (int i = 0; i < n; ++i) {
        auto& o = engine.scene().create_object("obj" + std::to_string(i));
        o.add_component<Ticker>();
        if (i % 10 == 0) o.set_tag("Crowd");
        if (i == n - 1) o.set_tag("GameController");
    }
    engine.step(1.0f / 60);  // starts
}

void BM_Frame(benchmark::State& state) {
    te::Log::set_stderr_enabled(false);
    te::Engine engine;
    fill(engine, static_cast<int>(state.range(0)));
    for (auto _ : state)
        engine.step(1.0f / 60);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Frame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FindWithTagLast(benchmark::State& state) {
    te::Log::set_stderr_enabled(false);
    te::Engine engine;
    fill(engine, static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.scene().find_with_tag("GameController"));
}
BENCHMARK(BM_FindWithTagLast)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FindWithTagFirst(benchmark::State& state) {
    te::Log::set_stderr_enabled(false);
    te::Engine engine;
    fill(engine, static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.scene().find_with_tag("Crowd"));
}
BENCHMARK(BM_FindWithTagFirst)->Arg(1000)->Arg(10000)->Unit(benchmark::kNanosecond);

}  // namespace

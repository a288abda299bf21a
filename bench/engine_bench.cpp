// Frame cost of the headless engine and tag lookups. BM_Frame: every object has a per-frame
// hook. BM_FrameFewHooked: 100 objects have one, the others only a component without hooks,
// all three levels below a parent, so the frame should cost about the 100 hooks whatever the
// scene's size.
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
BENCHMARK(BM_Frame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Overrides no hook.
class Marker : public te::Component {
  public:
    int value = 0;
};

void BM_FrameFewHooked(benchmark::State& state) {
    te::Log::set_stderr_enabled(false);
    te::Engine engine;
    const int n = static_cast<int>(state.range(0));
    te::SceneObject* parent = nullptr;
    for (int depth = 0; depth < 3; ++depth)
        parent = &engine.scene().create_object("group" + std::to_string(depth), parent);
    const int every = n / 100;
    for (int i = 0; i < n; ++i) {
        auto& o = engine.scene().create_object("obj" + std::to_string(i), parent);
        if (i % every == 0) {
            o.add_component<Ticker>();
        } else {
            o.add_component<Marker>();
        }
    }
    engine.step(1.0f / 60);  // starts
    for (auto _ : state)
        engine.step(1.0f / 60);
    state.counters["hooked"] = 100;
}
BENCHMARK(BM_FrameFewHooked)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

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

// One frame, in order: its phases, and which engine system runs in each phase and in which order.
// The engine runs every frame from this table alone, so the order in which systems are installed
// never changes how a frame runs; the README's frame order quotes it.
#pragma once

#include <cstdint>

namespace engine {

enum class FramePhase : std::uint8_t {
  Idle,      // between frames
  Input,     // 1. input events become axis, key and pointer state
  Start,     // 2. start pass (components)
  Physics,   // 3. per fixed step: physics-step callbacks (components), then the systems below
  Update,    // 4. per-frame callbacks (components)
  Routines,  // 5. routines and delayed calls that are due
  Agents,    // 6. navigation agents move their objects
  Late,      // 7. late per-frame callbacks (components)
  Draw,      // 8. drawing, when the engine draws
  End,       // 9. deferred destruction, then the systems below; a scene switch last
  Held,      // a frame the platform holds (a full-screen ad): only the held rows run
};

// Every engine system names itself once; the table below places it.
enum class SystemId : std::uint8_t {
  Input,
  Ui,
  Network,
  Ads,
  Physics,
  Navigation,
  Renderer,
  Audio,
  Analytics,
  AppServices,
  Scenes,
  Store,
  Watcher,  // tools and tests that watch a frame: after the engine's own, before a scene switch
  Count,
};

struct FrameSlot {
  FramePhase phase;
  SystemId system;
  // Also runs, through its held-frame hook, while the platform holds the game. A held frame runs
  // these rows alone, in this order, then the deferred destruction: game time, components and
  // routines stand still.
  bool whileHeld;
};

// clang-format off
inline constexpr FrameSlot kFrameTable[] = {
  // phase               system                 held    what it does there
  {FramePhase::Input,    SystemId::Input,       true},  // queued keys, axes, pointer; scripted clicks
  {FramePhase::Input,    SystemId::Ui,          false}, // presses and releases reach buttons, sliders
  {FramePhase::Input,    SystemId::Network,     false}, // the network's clock: pings answer
  {FramePhase::Input,    SystemId::Ads,         true},  // the ad client's clock (held: the ad's own)
  {FramePhase::Input,    SystemId::Watcher,     false},
  {FramePhase::Physics,  SystemId::Physics,     false}, // one simulation step, then trigger contacts
  {FramePhase::Physics,  SystemId::Watcher,     false},
  {FramePhase::Agents,   SystemId::Navigation,  false}, // agents move their objects
  {FramePhase::Agents,   SystemId::Watcher,     false},
  {FramePhase::Draw,     SystemId::Renderer,    true},  // scene, canvases, overlays (held: as paused)
  {FramePhase::Draw,     SystemId::Watcher,     false},
  {FramePhase::End,      SystemId::Audio,       false}, // sources advance, voices go to the backend
  {FramePhase::End,      SystemId::Ads,         false}, // due loads resolve, ad callbacks delivered
  {FramePhase::End,      SystemId::Analytics,   false}, // answered dependency checks finished
  {FramePhase::End,      SystemId::AppServices, false}, // the screen kept awake as asked
  {FramePhase::End,      SystemId::Store,       false}, // values the disk refused are retried
  {FramePhase::End,      SystemId::Watcher,     false},
  {FramePhase::End,      SystemId::Scenes,      false}, // a pending scene switch
  {FramePhase::End,      SystemId::Navigation,  false}, // last: a mesh made stale (markers, a new
                                                         // scene) is rebuilt between frames
};
// clang-format on

}  // namespace engine

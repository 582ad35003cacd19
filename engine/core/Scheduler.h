// Owns every running routine and delayed invocation; resumes them in the routine step of a frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {

class Component;
class Log;
class Time;

class Scheduler {
 public:
  Scheduler(const Time& time, Log& log);
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Runs the routine's first step at once; returns an empty id when it finished in that step.
  RoutineId start(Component& owner, Routine routine);
  // Calls `fn` in the routine step of the first frame at least `seconds` of scaled time later.
  // `label` names it in the log line of a failure and must outlive the call (an operation name).
  RoutineId invokeLater(Component& owner, std::function<void()> fn, double seconds,
                        std::string_view label = "invoke");
  // Ends a routine; its locals are destroyed. Safe to call from inside the routine itself.
  void stop(RoutineId id);
  // Ends every routine and invocation of this component.
  void stopAll(const Component& owner);
  // Ends only the routines (not the invocations) of this component.
  void stopRoutines(const Component& owner);
  bool isRunning(RoutineId id) const;

  // The routine step of the frame.
  void step();

  std::size_t routineCount() const;
  std::size_t invokeCount() const;

 private:
  struct Entry {
    Routine::Handle handle;
    Component* owner = nullptr;
    std::shared_ptr<const LifeToken> ownerLife;
    double due = 0.0;
    std::uint64_t frame = 0;
    RoutineId id;
    WaitKind kind = WaitKind::None;
    bool finished = false;
  };
  struct Invoke {
    std::function<void()> fn;
    std::string_view label;
    Component* owner = nullptr;
    std::shared_ptr<const LifeToken> ownerLife;
    double due = 0.0;
    std::uint64_t frame = 0;
    RoutineId id;
    bool finished = false;
  };

  // Resumes once; returns false when the routine has ended (done, failed or stopped).
  bool resume(Routine::Handle handle, Component& owner, const LifeToken& ownerLife, RoutineId id);
  void arm(Entry& entry);
  // The failure rule for a routine or invocation (call inside a catch block).
  [[gnu::cold]] void failed(Component& owner, const LifeToken& ownerLife, std::string_view callback);
  bool due(const Entry& entry) const;
  void finish(Entry& entry);
  void compact();
  bool isOnStack(RoutineId id) const;

  const Time& time_;
  Log& log_;
  std::vector<Entry> entries_;
  std::vector<Invoke> invokes_;
  std::uint64_t nextId_ = 1;
  struct Running {
    RoutineId id;
    const Component* owner;
  };
  void requestStop(RoutineId id);

  std::vector<Running> running_;          // routines executing now, innermost last
  std::vector<RoutineId> stopRequested_;  // asked to stop while executing

  bool stepping_ = false;
};

}  // namespace engine

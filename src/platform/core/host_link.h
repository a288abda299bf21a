#pragma once
// What the program reaches its host through: the Java side on Android, the development host or
// the page elsewhere. The engine is handed one in its configuration and owns it: it tells the
// link which engine it serves once it exists, and lets go of it first thing in its destructor,
// so nothing the host sends reaches an engine that is going away, and whatever the link made
// for the game (its host helper) goes with the engine that used it.
namespace te {

class Engine;

class HostLink {
  public:
    virtual ~HostLink() = default;
    // The engine this link serves from now on; nullptr just before that engine goes.
    virtual void attach(Engine* /*engine*/) {}
};

}  // namespace te

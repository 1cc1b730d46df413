// The two doors of the object model, so that its units form a ladder
// (object_host < transform < component < game_object < player) and no part includes
// the class that owns it:
// - ObjectHost is what a GameObject offers its transform and its components: the object's
//   own state and, through it, the player's time, tasks and scene building.
// - PlayerHost is what the Player offers its objects.
// The owners implement them privately; only the parts that hold one can call it.
#pragma once

#include <string>

namespace Terrace {

class Component;
class GameObject;
class Player;
class StateRegistry;
class TaskScheduler;
class Transform;
struct Time;

class ObjectHost {
 public:
  virtual Transform& HostTransform() = 0;
  virtual Player& HostPlayer() const = 0;
  virtual const Time& HostTime() const = 0;
  virtual TaskScheduler& HostTasks() const = 0;
  // While a scene is built, components wake only once it is complete.
  virtual bool HostBuildingScene() const = 0;
  virtual bool HostActiveInHierarchy() const = 0;
  virtual const std::string& HostName() const = 0;
  // A transform's parent link changed (counted by the player).
  virtual void HostHierarchyMoved() = 0;
  // After a parent change: the object brings its components' moments up to date.
  virtual void HostHierarchyChanged(bool wasActiveInHierarchy) = 0;
  // A component became active and enabled (it may be due its Start).
  virtual void HostComponentWentLive() = 0;

 protected:
  virtual ~ObjectHost() = default;
};

class PlayerHost {
 public:
  virtual Player& HostPlayer() = 0;
  virtual const Time& HostTime() const = 0;
  virtual TaskScheduler& HostTasks() = 0;
  virtual StateRegistry& HostState() = 0;
  virtual bool HostBuildingScene() const = 0;
  virtual GameObject& HostCreateObject(std::string name) = 0;
  virtual void HostRegister(Component& component) = 0;
  virtual void HostHierarchyMoved() = 0;
  virtual void HostComponentWentLive() = 0;

 protected:
  virtual ~PlayerHost() = default;
};

}  // namespace Terrace

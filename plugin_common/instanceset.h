// The instance-id form of the SAORI exports that some POSIX hosts use: each load makes a
// fresh instance of the plug-in's state, named by a positive id; requests and unload name it.
#pragma once
#include <map>
#include <memory>
#include <new>

template <class State>
class instanceset {
 public:
  long add() {
    try {
      long id = m_nextId++;
      m_instances.emplace(id, std::make_unique<State>());
      return id;
    } catch (const std::bad_alloc &) {
      return 0;
    }
  }
  State *find(long id) {
    auto it = m_instances.find(id);
    return it == m_instances.end() ? nullptr : it->second.get();
  }
  bool remove(long id) { return m_instances.erase(id) != 0; }

 private:
  std::map<long, std::unique_ptr<State>> m_instances;
  long m_nextId = 1;
};

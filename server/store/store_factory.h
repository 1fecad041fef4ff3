#pragma once
#include "server/store/store.h"

#include <memory>
#include <string>

namespace totem::server {

// Opens the store named by a database address: "sqlite:PATH" (the folder is
// created when missing). Throws StoreError for an address it cannot open
// and std::invalid_argument for one it does not understand.
std::unique_ptr<Store> OpenStore(const std::string& address);

// A database address without its password, if it carries one
// ("postgresql://user:secret@host/db" or "... password=secret ..."), for
// messages and the log.
std::string DatabaseForLog(std::string address);

}  // namespace totem::server

#pragma once
#include "server/store/store.h"

#include <memory>
#include <string>

namespace totem::server {

// Opens the store named by a database address: "sqlite:PATH", or a
// PostgreSQL one (a database its administrator created; the tables missing
// in it are created). A new SQLite file, and its folder when that is
// missing too, is created only when create says so: a mistyped path must
// not start a server on an empty database. Throws StoreError for an address
// it cannot open, naming it, and std::invalid_argument for one it does not
// understand.
std::unique_ptr<Store> OpenStore(const std::string& address, bool create = false);

// What the refusal of a missing SQLite database tells the operator to do.
inline constexpr const char* kCreateHint =
    "para criar uma base nova, dê --criar-banco (ou criar-banco = true no arquivo de configuração)";

// A database address without its password, if it carries one
// ("postgresql://user:secret@host/db" or "... password=secret ..."), for
// messages and the log.
std::string DatabaseForLog(std::string address);

}  // namespace totem::server

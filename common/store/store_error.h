#pragma once
#include <stdexcept>
#include <string>

// A failed statement or connection. what() is GBK text: the database's message,
// followed by the statement where there is one.
//
// A server that cannot be reached (gone away, restarting, refusing connections) is
// told apart from a statement the database refused: ConnectionLost() is true, and
// the statement has not been done. The connection tries the server again on its
// next use.
class StoreError : public std::runtime_error {
 public:
  enum class Kind { Statement, ConnectionLost };
  using std::runtime_error::runtime_error;
  StoreError(const std::string& what, Kind kind) : std::runtime_error(what), kind_(kind) {}

  Kind kind() const { return kind_; }
  bool ConnectionLost() const { return kind_ == Kind::ConnectionLost; }

 private:
  Kind kind_ = Kind::Statement;
};

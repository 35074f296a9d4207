#pragma once
#include <stdexcept>
#include <string>

// A failed statement or connection. what() is GBK text: the database's message,
// followed by the statement where there is one.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

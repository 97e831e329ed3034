#pragma once
#include <span>
#include <string_view>

// The writers of the core take a text as the pieces a save is made of; a test's text is one piece.
// Lives as long as the full expression that makes it, as the text it views must.
class OnePiece {
  public:
    explicit OnePiece(std::string_view text) : piece_(text) {}
    operator std::span<const std::string_view>() const { return {&piece_, 1}; }

  private:
    std::string_view piece_;
};

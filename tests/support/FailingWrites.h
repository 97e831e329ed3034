#pragma once

// While it lives, FileIo's low-level writes fail as on a full volume once `passing` of them have gone
// through whole: the failing one gets half its data to the file first, as a write cut off midway.
class FailingWrites {
  public:
    explicit FailingWrites(int passing = 0);
    ~FailingWrites();
    FailingWrites(const FailingWrites&) = delete;
    FailingWrites& operator=(const FailingWrites&) = delete;
};

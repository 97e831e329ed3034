#pragma once
// The real Quillane.exe under faults and hostile input, alone: its fixture and what its tests share.
#include "core/Text.h"
#include "tests/e2e/driver/RunFixture.h"

#include <optional>
#include <vector>

// The names of the files in a folder, in the file system's order.
std::vector<Text> filesIn(const Text& folder);
// The bytes as hexadecimal pairs, for a failure's message.
Text hex(const Text& bytes);

class Faults : public driver::RunFixture {
  protected:
    Faults() : RunFixture("faults") {}

    // Where no profile folder can be made, 新建 and the import say so and 新建 lists nothing; the run
    // folder and everything around it stay as they were.
    void expectNoProfileFolderCanBeMade();
    // Starts 新建 from the context menu and answers its prompt with `name`.
    void newProfileNamed(const Text& name);
    // Runs 导入到自定hosts表 with `source` and `name`, and hands back the box that ends it.
    std::optional<driver::Box> importIntoProfiles(const Text& source, const Text& name);
};

// Runs from a folder that also holds planted DLLs named like system ones.
//   offers_dll_probe plain NAME...             loads each NAME the ordinary way: shows that this loader
//                                              would take the folder's copies
//   offers_dll_probe offer BASE PIN NAME...    starts as the program does, runs the video player offer from
//                                              BASE with the signer PIN (hex) in this folder, then loads
//                                              each NAME the ordinary way again
// The exit code is the number of message boxes the offer would have shown (0: it ran through).
#include "core/HostsPaths.h"
#include "core/SystemLibraries.h"
#include "offers/PartnerOffers.h"

#include <windows.h>

#include <atomic>
#include <cstring>

namespace {
class SilentView final : public MessageView {
  public:
    std::atomic<int> boxes{0};

    MessageResult showMessage(const Text&, MessageButtons, const Text&) override {
        ++boxes;
        return MessageResult::Ok;
    }
};

void loadEach(int first, int argc, char** argv) {
    for (int i = first; i < argc; ++i)
        LoadLibraryA(argv[i]); // kept: the marker is all that counts
}
} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "plain") == 0) {
        loadEach(2, argc, argv);
        return 0;
    }
    if (argc < 4 || std::strcmp(argv[1], "offer") != 0) return 100;
    if (!protectDllSearch()) return 101;
    HostsPaths::fixRunDirectory();
    SilentView view;
    PartnerOffers offers(view, OfferSettings{argv[2], argv[2], parseThumbprints(argv[3])});
    offers.installOffer(videoPlayerOffer());
    loadEach(4, argc, argv);
    return view.boxes;
}

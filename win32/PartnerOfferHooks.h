#pragma once

// How start-up and closing reach the partner offers.
class PartnerOfferHooks {
  public:
    virtual ~PartnerOfferHooks() = default;
    // Asked once, on the UI thread, while the window is being set up.
    virtual bool makerToolInstalled() = 0;
    // Called on the UI thread each time the window is asked to close and each time Windows asks whether
    // the session may end; the caller goes on when it returns.
    virtual void closeRequested(bool menuItemDisabled) = 0;
};

// The inert hooks: the tool counts as not installed and nothing is offered at closing.
class InertPartnerOfferHooks final : public PartnerOfferHooks {
  public:
    bool makerToolInstalled() override { return false; }
    void closeRequested(bool) override {}
};

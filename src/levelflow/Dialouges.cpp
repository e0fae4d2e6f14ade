// The dialogue box.

#include "levelflow/Dialouges.h"

#include "levelflow/Preferences.h"
#include "platform/engine.h"

namespace dh {

// Shows the level's first text with the game stopped and closes the box again on request. Start
// must run before the other methods, since it creates the audio source that PlaySound uses;
// offDialouge hides the texts and sets the time scale to 1, whatever stopped the game.
DH_COMPONENT(Dialouges) {
    c.Field("DialougeBox", &Dialouges::DialougeBox);
    c.Field("Dialouge1Text", &Dialouges::Dialouge1Text);
    c.Field("Dialouge2Text", &Dialouges::Dialouge2Text);
    c.Field("Dialouge3Text", &Dialouges::Dialouge3Text);
    c.Field("BtnClickClip", &Dialouges::BtnClickClip);
    c.Field("srcBtnClick", &Dialouges::srcBtnClick);
    c.Op("offDialouge", &Dialouges::offDialouge);
    c.Op("PlaySound", &Dialouges::PlaySound);
}

namespace {
// Level 12's third text belongs to the horn countdown's end and closes with the box.
constexpr int32_t kThirdTextClosesInLevel = 12;
}  // namespace

void Dialouges::Start() {
    srcBtnClick = &gameObject().AddComponent<AudioSource>();
    instance = this;
    // Level 1 leaves here without showing the box, but instance is already published, which
    // GameManager needs to show the first text after the opening.
    if (Preferences::Instance->Level() < 2) return;
    DialougeBox->SetActive(true);
    Dialouge1Text->SetActive(true);
    engine().time().timeScale = 0.0;
    engine().log().Write("Time is 0");
}

void Dialouges::offDialouge() {
    PlaySound();
    DialougeBox->SetActive(false);
    Dialouge1Text->SetActive(false);
    Dialouge2Text->SetActive(false);
    if (Preferences::Instance->Level() == kThirdTextClosesInLevel) Dialouge3Text->SetActive(false);
    engine().time().timeScale = 1.0;
}

void Dialouges::PlaySound() {
    srcBtnClick->clip = BtnClickClip;
    srcBtnClick->Play();
}

}  // namespace dh

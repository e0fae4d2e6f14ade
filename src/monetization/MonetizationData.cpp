// The MonetizationData asset's field table, in declaration order.

#include "monetization/MonetizationData.h"

#include "platform/assets.h"

namespace dh {

// Binds the members of MonetizationData to the names in its field table and registers the type as
// an asset. MainGameManager holds that asset as MData and reads single switches from it when a
// screen or panel calls a hook. In those hooks a name ending in Int goes to ShowInterstitial, one
// ending in B to ShowBanner and one ending in BB to ShowBigBanner, so a value bound to the wrong
// member would change a different placement.
DH_PLAIN(MonetizationData) {
    c.Field("isTesting", &MonetizationData::isTesting);
    c.Field("PI1", &MonetizationData::PI1);
    c.Field("PI2", &MonetizationData::PI2);
    c.Field("PI3", &MonetizationData::PI3);
    c.Field("PI4", &MonetizationData::PI4);
    c.Field("PI5", &MonetizationData::PI5);
    c.Field("PI6", &MonetizationData::PI6);
    c.Field("PI7", &MonetizationData::PI7);
    c.Field("PB1", &MonetizationData::PB1);
    c.Field("PB2", &MonetizationData::PB2);
    c.Field("PB3", &MonetizationData::PB3);
    c.Field("PB4", &MonetizationData::PB4);
    c.Field("PB5", &MonetizationData::PB5);
    c.Field("PB6", &MonetizationData::PB6);
    c.Field("PR1", &MonetizationData::PR1);
    c.Field("PR2", &MonetizationData::PR2);
    c.Field("PR3", &MonetizationData::PR3);
    c.Field("PR4", &MonetizationData::PR4);
    c.Field("PR5", &MonetizationData::PR5);
    c.Field("PR6", &MonetizationData::PR6);
    c.Field("PR7", &MonetizationData::PR7);
    c.Field("PBB1", &MonetizationData::PBB1);
    c.Field("PBB2", &MonetizationData::PBB2);
    c.Field("PBB3", &MonetizationData::PBB3);
    c.Field("PBB4", &MonetizationData::PBB4);
    c.Field("PBB5", &MonetizationData::PBB5);
    c.Field("PBB6", &MonetizationData::PBB6);
    // PlayBtnAd passes this switch by itself, without touching either banner; HomeBtnAd does the
    // same with HomeBtnInt.
    c.Field("PlayBtnInt", &MonetizationData::PlayBtnInt);
    c.Field("LevelBtnInt", &MonetizationData::LevelBtnInt);
    // This switch, FailInt and PauseBtnInt each go out as the last request of their panel's hook,
    // after the big banner.
    c.Field("CompleteInt", &MonetizationData::CompleteInt);
    c.Field("FailInt", &MonetizationData::FailInt);
    c.Field("PauseBtnInt", &MonetizationData::PauseBtnInt);
    c.Field("HomeBtnInt", &MonetizationData::HomeBtnInt);
    c.Field("ExitBtnInt", &MonetizationData::ExitBtnInt);
    c.Field("FirstSceneB", &MonetizationData::FirstSceneB);
    // Applies on the way back as well: ExitPanelUIHandler calls MainMenuStart when its panel is
    // disabled.
    c.Field("MainMenuB", &MonetizationData::MainMenuB);
    c.Field("SettingB", &MonetizationData::SettingB);
    c.Field("InfoB", &MonetizationData::InfoB);
    c.Field("ExitB", &MonetizationData::ExitB);
    c.Field("StoreB", &MonetizationData::StoreB);
    c.Field("LoadingB", &MonetizationData::LoadingB);
    c.Field("LevelSelectionB", &MonetizationData::LevelSelectionB);
    c.Field("ModeSelectionB", &MonetizationData::ModeSelectionB);
    c.Field("CharacterSelectionB", &MonetizationData::CharacterSelectionB);
    c.Field("GarageSelectionB", &MonetizationData::GarageSelectionB);
    // GamPlayStart passes this and hides the big banner, so during play the small banner is the
    // one requested.
    c.Field("GamePlayB", &MonetizationData::GamePlayB);
    c.Field("PauseB", &MonetizationData::PauseB);
    c.Field("CompleteB", &MonetizationData::CompleteB);
    c.Field("FailB", &MonetizationData::FailB);
    c.Field("WatchVideoB", &MonetizationData::WatchVideoB);
    c.Field("OtherSceneB", &MonetizationData::OtherSceneB);
    c.Field("RewardedVideo", &MonetizationData::RewardedVideo);
    c.Field("AppOpen", &MonetizationData::AppOpen);
    // Requested together with FirstSceneB. FirstLoadingStart and SettingPanelAds are the two hooks
    // that ask for both banner kinds at once.
    c.Field("FirstSceneBB", &MonetizationData::FirstSceneBB);
    // Two hooks read this switch, SettingPanelAds and ExitPanelAds, so changing it affects both
    // panels.
    c.Field("SettingBB", &MonetizationData::SettingBB);
    c.Field("InfoBB", &MonetizationData::InfoBB);
    c.Field("ExitBB", &MonetizationData::ExitBB);
    c.Field("StoreBB", &MonetizationData::StoreBB);
    c.Field("LoadingBB", &MonetizationData::LoadingBB);
    c.Field("LevelSelectionBB", &MonetizationData::LevelSelectionBB);
    c.Field("ModeSelectionBB", &MonetizationData::ModeSelectionBB);
    c.Field("CharacterSelectionBB", &MonetizationData::CharacterSelectionBB);
    c.Field("GarageSelectionBB", &MonetizationData::GarageSelectionBB);
    // The pause, complete and fail hooks hide the small banner first, so this switch, CompleteBB
    // and FailBB decide the only banner those panels request.
    c.Field("PauseBB", &MonetizationData::PauseBB);
    c.Field("CompleteBB", &MonetizationData::CompleteBB);
    c.Field("FailBB", &MonetizationData::FailBB);
    c.Field("WatchVideoBB", &MonetizationData::WatchVideoBB);
    c.Field("OtherSceneBB", &MonetizationData::OtherSceneBB);
}

DH_ASSET(MonetizationData);

}  // namespace dh

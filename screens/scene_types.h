// The scene types: the numbers the scene manager stores for its six scenes.
#pragma once

constexpr int kSceneTitle = 0;
constexpr int kSceneWorldMap = 1;
constexpr int kSceneMapMenu = 2;
constexpr int kSceneStageSelect = 3;
constexpr int kScenePlay = 4;
constexpr int kSceneOptions = 5;
constexpr int kSceneTypeCount = 6;

// The numbers of the library format by which a vehicle's stored drawings are addressed, (element,
// view), and the style keys of the attribute object's item map that style them (CSODefAttrBase::
// GetItemStyle): what the library tool writes and the drawings read, stated once. The element numbers
// are the aircraft's, airplane and helicopter alike; the ground vehicles number their elements by part
// (CSODefCadTruckAndTrailer).
//
// Elements the tool draws into, by view (data/sample/README.md tells what each holds):
//   (1, 5) plan outline          (1, 100) plan fill          (1, 4) plan details
//   (2, 4) gear details in plan  (7, 5) left half outline    (60 + 8 x (thrust - 1) + speed, 5) jet blast
//   (8, 5) / (8, 100) / (8, 4) side elevation outline, fill and details
//   (9, 5) / (9, 100) / (9, 4) front elevation outline, fill and details
#pragma once

namespace drawing_element {
constexpr int kPlan = 1;
constexpr int kGearPlan = 2;     // an airplane's gear details in plan; a helicopter's rotor disc
constexpr int kSecondChain = 6;  // a second half-outline chain for the clearance contours
constexpr int kHalfOutline = 7;  // the airplane's left half outline (y >= 0), from the nose
constexpr int kSideElevation = 8;
constexpr int kFrontElevation = 9;
constexpr int kFirstJetBlast = 60;  // + 8 x (thrust setting - 1) + contour speed sub-type
// The block set of the block-reference view (view kBlockSet).
constexpr int kBlockSetNoseGear = 80;
constexpr int kBlockSetFirstGearGroup = 81;  // + k for the gear group 2 + k
constexpr int kBlockSetBody = 90;
constexpr int kBodyVariant = 100;  // + the attribute object's body variant; 100 itself the plain body
}  // namespace drawing_element

namespace drawing_view {
constexpr int kSecondExtra = 2;  // the second extra plan layer
constexpr int kDetails = 4;
constexpr int kOutline = 5;
constexpr int kExtra = 7;       // the first extra plan layer
constexpr int kFill = 100;      // the fill polylines
constexpr int kBlockSet = 201;  // a drawing of the block set (a ground vehicle's symbol)
}  // namespace drawing_view

namespace style_key {
constexpr int kDetail = 2;       // the details' pen
constexpr int kFill = 3;         // the fill
constexpr int kExtra = 4;        // the first extra plan layer's pen (view kExtra)
constexpr int kSecondExtra = 5;  // the second extra plan layer's pen (view kSecondExtra)
constexpr int kWheels = 7;       // the wheels
constexpr int kBlockSet = 8;     // the block-set insert: an airplane's body, a ground vehicle's symbol
}  // namespace style_key

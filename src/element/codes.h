// Element codes and the two record layouts that carry them to a driver.
//
// An element code is class * 256 + id. Code 0 is "no element": such a record never reaches a
// driver. A 32-bit record has a 24-byte header {u32 code, u32 parameter length, u64 driver
// handle, 8 reserved bytes}; a 16-bit record an 8-byte one {u16 code, u16 length, 4 reserved
// bytes}. Parameter lengths count everything after the header, padding included. ESCAPE keeps
// 8 (32-bit) or 4 (16-bit) reserved bytes in front of its parameters.
#pragma once

#include <cstddef>
#include <cstdint>

namespace metaink::element {

using Code = std::uint16_t;

// The class goes into the high byte and the id into the low one: code(5, 15) is 5 * 256 + 15 =
// 1295, the value of kCharacterHeight, and dividing by 256 gives 5 back with remainder 15. The id
// must stay within 0..255, since code(4, 257) is 1281, which is kLineBundleIndex in class 5. The
// cast to 16 bits wraps a class above 255, so code(256, 0) is 0, the value for no element.
constexpr Code code(int element_class, int id) { return Code(element_class * 256 + id); }

// Delimiters (class 0).
inline constexpr Code kNoOp = 0;
// Class 0 adds nothing, so these codes equal their ids. Ids 10 to 12, 15 and 16 have no constant,
// so a value lying between two constants is not thereby a known code.
inline constexpr Code kBeginMetafile = 1;
inline constexpr Code kEndMetafile = 2;
inline constexpr Code kBeginPicture = 3;
inline constexpr Code kBeginPictureBody = 4;
inline constexpr Code kEndPicture = 5;
inline constexpr Code kBeginSegment = 6;
inline constexpr Code kEndSegment = 7;
inline constexpr Code kBeginFigure = 8;
inline constexpr Code kEndFigure = 9;
// Codes 13 and 14, like kProtectionRegionIndicator 785, serve the element form only. In 16-bit
// form the three are escapes, told apart by the kEscape... ids at the end of the header and not by
// a code of their own.
inline constexpr Code kBeginProtectionRegion = 13;
inline constexpr Code kEndProtectionRegion = 14;
inline constexpr Code kBeginCompoundTextPath = 17;
inline constexpr Code kEndCompoundTextPath = 18;
inline constexpr Code kBeginTileArray = 19;
inline constexpr Code kEndTileArray = 20;
// From 242 up an end code lies one below its begin code, as kEndGroup 251 and kBeginGroup 252 do,
// while a low pair such as kBeginFigure 8 and kEndFigure 9 runs the other way. Pairing code must
// name both constants and not derive one from the other.
inline constexpr Code kEndPattern = 242;
inline constexpr Code kBeginPattern = 243;
inline constexpr Code kInit3D = 244;
inline constexpr Code kEndViewDescription = 245;
inline constexpr Code kBeginViewDescription = 246;
inline constexpr Code kEndObject3D = 247;
inline constexpr Code kBeginObject3D = 248;
inline constexpr Code kEndPatchDef = 249;
inline constexpr Code kBeginPatchDef = 250;
inline constexpr Code kEndGroup = 251;
inline constexpr Code kBeginGroup = 252;
inline constexpr Code kEndBlockTextRegion = 253;
inline constexpr Code kBeginBlockTextRegion = 254;
inline constexpr Code kSetup = 255;

// Metafile descriptor (class 1).
inline constexpr Code kMetafileVersion = 257;
inline constexpr Code kMetafileDescription = 258;
inline constexpr Code kVdcType = 259;
inline constexpr Code kIntegerPrecision = 260;
inline constexpr Code kRealPrecision = 261;
inline constexpr Code kIndexPrecision = 262;
inline constexpr Code kColourPrecision = 263;
inline constexpr Code kColourIndexPrecision = 264;
inline constexpr Code kMaximumColourIndex = 265;
inline constexpr Code kColourValueExtent = 266;
inline constexpr Code kMetafileElementList = 267;
inline constexpr Code kMetafileDefaultsReplacement = 268;
inline constexpr Code kFontList = 269;
inline constexpr Code kCharacterSetList = 270;
inline constexpr Code kCharacterCodingAnnouncer = 271;
inline constexpr Code kNamePrecision = 272;
inline constexpr Code kMaximumVdcExtent = 273;
inline constexpr Code kSegmentPriorityExtent = 274;
inline constexpr Code kColourModel = 275;
inline constexpr Code kColourCalibration = 276;
inline constexpr Code kSymbolLibraryList = 279;
// Ids 248 and 250 of class 1: 256 + 248 = 504 and 256 + 250 = 506. Both stay below 512, where
// class 2 starts, so code / 256 still puts them with the metafile descriptor.
inline constexpr Code kColourValueDescriptionExtent = 504;
inline constexpr Code kEndDefaultsReplacement = 506;

// Picture descriptor (class 2).
inline constexpr Code kScalingMode = 513;
inline constexpr Code kColourSelectionMode = 514;
inline constexpr Code kLineWidthSpecMode = 515;
inline constexpr Code kMarkerSizeSpecMode = 516;
inline constexpr Code kEdgeWidthSpecMode = 517;
inline constexpr Code kVdcExtent = 518;
inline constexpr Code kBackgroundColour = 519;
inline constexpr Code kDeviceViewport = 520;
inline constexpr Code kDeviceViewportSpecMode = 521;
inline constexpr Code kDeviceViewportMapping = 522;
// The codes ending in 16 lie three above their namesakes here, 521 to 524 and 522 to 525. That
// distance is no rule: kNewRegion and kNewRegion16 are four apart, and kBeginFigure16 is in
// another class than kBeginFigure.
inline constexpr Code kDeviceViewportSpecMode16 = 524;
inline constexpr Code kDeviceViewportMapping16 = 525;
inline constexpr Code kInteriorStyleSpecMode = 528;
inline constexpr Code kLineEdgeTypeDefinition = 529;
inline constexpr Code kHatchStyleDefinition = 530;
inline constexpr Code kGeometricPatternDefinition = 531;
inline constexpr Code kPrimitiveContextAssociation = 755;
inline constexpr Code kViewOrientationMatrix = 756;
inline constexpr Code kVdcExtent3D = 757;
inline constexpr Code kViewMapping = 758;
inline constexpr Code kViewOrientation = 759;
inline constexpr Code kBackgroundStyle = 760;
inline constexpr Code kCharHeightSpecMode = 761;
inline constexpr Code kFontSelectionMode = 764;

// Control (class 3).
inline constexpr Code kVdcIntegerPrecision = 769;
inline constexpr Code kVdcRealPrecision = 770;
inline constexpr Code kAuxiliaryColour = 771;
inline constexpr Code kTransparency = 772;
inline constexpr Code kClipRectangle = 773;
inline constexpr Code kClipIndicator = 774;
inline constexpr Code kNewRegion = 778;
inline constexpr Code kSavePrimitiveContext = 779;
inline constexpr Code kRestorePrimitiveContext = 780;
// Equal to kRestorePrimitiveContext: 780 has two meanings, and the value alone cannot tell them
// apart, so the receiver must know which set of codes it is reading. The two names cannot both be
// case labels of one switch, as duplicate labels do not compile.
inline constexpr Code kBeginFigure16 = 780;
inline constexpr Code kEndFigure16 = 781;
inline constexpr Code kNewRegion16 = 782;
inline constexpr Code kProtectionRegionIndicator = 785;
inline constexpr Code kGeneralizedTextPathMode = 786;
inline constexpr Code kMitreLimit = 787;
inline constexpr Code kTransparentCellColour = 788;
inline constexpr Code kInitBuffering = 1018;
inline constexpr Code kNewFace = 1019;
inline constexpr Code kTextPathAlignment = 1020;
// Pop comes before push in value, so the order of the numbers says nothing about the order of the
// elements in a stream.
inline constexpr Code kPopWarp = 1021;
inline constexpr Code kPushWarp = 1022;
inline constexpr Code kPatchIdentifier = 1023;

// Graphical primitives (class 4).
inline constexpr Code kPolyline = 1025;
inline constexpr Code kDisjointPolyline = 1026;
inline constexpr Code kPolymarker = 1027;
inline constexpr Code kText = 1028;
inline constexpr Code kRestrictedText = 1029;
inline constexpr Code kAppendText = 1030;
inline constexpr Code kPolygon = 1031;
inline constexpr Code kPolygonSet = 1032;
inline constexpr Code kCellArray = 1033;
inline constexpr Code kGdp = 1034;
inline constexpr Code kRectangle = 1035;
inline constexpr Code kCircle = 1036;
inline constexpr Code kCircularArc3Point = 1037;
inline constexpr Code kCircularArc3PointClose = 1038;
inline constexpr Code kCircularArcCentre = 1039;
inline constexpr Code kCircularArcCentreClose = 1040;
inline constexpr Code kEllipse = 1041;
inline constexpr Code kEllipticalArc = 1042;
inline constexpr Code kEllipticalArcClose = 1043;
inline constexpr Code kConnectingEdge = 1045;
inline constexpr Code kHyperbolicArc = 1046;
inline constexpr Code kParabolicArc = 1047;
inline constexpr Code kNonUniformBSpline = 1048;
inline constexpr Code kNonUniformRationalBSpline = 1049;
inline constexpr Code kPolybezier = 1050;
inline constexpr Code kPolysymbol = 1051;
inline constexpr Code kWeights = 1251;
inline constexpr Code kControlPoints3D = 1252;
inline constexpr Code kEllipticalArc3D = 1253;
inline constexpr Code kRay = 1255;
inline constexpr Code kPolymarker3D = 1256;
inline constexpr Code kPolySpline3D = 1257;
inline constexpr Code kRationalBSpline3D = 1258;
inline constexpr Code kCircularArc3Point3D = 1259;
inline constexpr Code kVertexIndexes = 1260;
// There is no fixed distance between the plain and the 3D code of a shape: kCircle 1036 and this
// one are 225 apart, kEllipse 1041 and kEllipse3D 1262 only 221. Going from one to the other takes
// an explicit table.
inline constexpr Code kCircle3D = 1261;
inline constexpr Code kEllipse3D = 1262;
inline constexpr Code kPolyline3D = 1263;
inline constexpr Code kVertices3D = 1264;
inline constexpr Code kHyperlinkDefinition = 1265;
inline constexpr Code kEllipticalArc3Point = 1270;
inline constexpr Code kBlockText = 1272;

// Attributes (class 5).
inline constexpr Code kLineBundleIndex = 1281;
// Bundle index, type, width and colour follow each other in the same order for lines, 1281 to
// 1284, and for edges, 1306 to 1309, 25 higher. Markers repeat it at 1285 to 1288 with size in the
// place of width. Code that uses such a distance depends on these blocks staying parallel.
inline constexpr Code kLineType = 1282;
inline constexpr Code kLineWidth = 1283;
inline constexpr Code kLineColour = 1284;
inline constexpr Code kMarkerBundleIndex = 1285;
inline constexpr Code kMarkerType = 1286;
inline constexpr Code kMarkerSize = 1287;
inline constexpr Code kMarkerColour = 1288;
inline constexpr Code kTextBundleIndex = 1289;
inline constexpr Code kTextFontIndex = 1290;
inline constexpr Code kTextPrecision = 1291;
inline constexpr Code kCharacterExpansionFactor = 1292;
inline constexpr Code kCharacterSpacing = 1293;
inline constexpr Code kTextColour = 1294;
inline constexpr Code kCharacterHeight = 1295;
inline constexpr Code kCharacterOrientation = 1296;
inline constexpr Code kTextPath = 1297;
inline constexpr Code kTextAlignment = 1298;
inline constexpr Code kCharacterSetIndex = 1299;
inline constexpr Code kAlternateCharacterSetIndex = 1300;
inline constexpr Code kFillBundleIndex = 1301;
inline constexpr Code kInteriorStyle = 1302;
inline constexpr Code kFillColour = 1303;
inline constexpr Code kHatchIndex = 1304;
inline constexpr Code kPatternIndex = 1305;
inline constexpr Code kEdgeBundleIndex = 1306;
inline constexpr Code kEdgeType = 1307;
inline constexpr Code kEdgeWidth = 1308;
inline constexpr Code kEdgeColour = 1309;
inline constexpr Code kEdgeVisibility = 1310;
inline constexpr Code kFillReferencePoint = 1311;
inline constexpr Code kPatternTable = 1312;
inline constexpr Code kPatternSize = 1313;
inline constexpr Code kColourTable = 1314;
inline constexpr Code kAspectSourceFlags = 1315;
inline constexpr Code kLineTypeContinuation = 1319;
inline constexpr Code kLineTypeInitialOffset = 1320;
inline constexpr Code kTextScoreType = 1321;
inline constexpr Code kRestrictedTextType = 1322;
inline constexpr Code kInterpolatedInterior = 1323;
inline constexpr Code kEdgeCap = 1324;
// The distance of 25 between line and edge codes does not hold here: continuation and initial
// offset are only 7 above their line counterparts, 1319 to 1326 and 1320 to 1327.
inline constexpr Code kEdgeTypeContinuation = 1326;
inline constexpr Code kEdgeTypeInitialOffset = 1327;
inline constexpr Code kSymbolLibraryIndex = 1328;
inline constexpr Code kSymbolColour = 1329;
inline constexpr Code kSymbolSize = 1330;
inline constexpr Code kSymbolOrientation = 1331;
inline constexpr Code kGeometricPatternDrawStyle = 1332;
inline constexpr Code kGeneralTextPathStartFigure = 1333;
inline constexpr Code kBeginDeviceNImage = 1338;
inline constexpr Code kDeviceNColour = 1339;
inline constexpr Code kEndDeviceNImage = 1340;
inline constexpr Code kCurrentPageInfo = 1341;
inline constexpr Code kGradientTransformInfo = 1342;
inline constexpr Code kDoubleArray = 1343;
inline constexpr Code kDeviceNPalette = 1344;
inline constexpr Code kBlockTextRegionMargins = 1360;
inline constexpr Code kBlockTextRegionExpansion = 1361;
inline constexpr Code kBlockTextRegionAnchor = 1362;
inline constexpr Code kBlockTextParaHorizAlign = 1363;
inline constexpr Code kBlockTextParaVertAlign = 1364;
inline constexpr Code kBlockTextLineFlow = 1365;
inline constexpr Code kBlockTextParaSpacing = 1376;
inline constexpr Code kBlockTextParaIndent = 1377;
inline constexpr Code kBlockTextParaTabs = 1378;
inline constexpr Code kBlockTextParaBullet = 1379;
inline constexpr Code kBlockTextParaBulletLevel = 1380;
inline constexpr Code kBlockTextParaLineHorizAlign = 1381;
inline constexpr Code kBlockTextParaLineVertAlign = 1382;
inline constexpr Code kBlockTextParaLineSpacing = 1383;
inline constexpr Code kBlockTextWordWrap = 1384;
// A stream has its content code between begin and end, 1388, 1389, 1390, so the end is begin plus
// 2. kBeginData, kData and kEndData are laid out the same way at 1618 to 1620.
inline constexpr Code kBeginTextStream = 1388;
inline constexpr Code kTextStream = 1389;
inline constexpr Code kEndTextStream = 1390;
inline constexpr Code kRenderTextReference = 1391;
// These three codes also carry the colour-profile list; the receiver tells them apart by state.
inline constexpr Code kBlockTextForwardAdvance = 1392;
inline constexpr Code kBlockTextWordSpacing = 1393;
inline constexpr Code kBlockTextExternalLeading = 1394;
// The same numbers as kBlockTextForwardAdvance, kBlockTextWordSpacing and
// kBlockTextExternalLeading. One switch can label each value only once, so the choice between the
// two meanings has to be made inside the case or before the switch.
inline constexpr Code kBeginColourProfileList = 1392;
inline constexpr Code kColourProfile = 1393;
inline constexpr Code kEndColourProfileList = 1394;
inline constexpr Code kGradientOffset = 1402;
inline constexpr Code kGradientEdge = 1403;
inline constexpr Code kGradientAngle = 1404;
inline constexpr Code kGradientDescription = 1405;
inline constexpr Code kGradientStyle = 1406;
inline constexpr Code kGradientPosition = 1407;
inline constexpr Code kFillStrokeOpenCurve = 1432;
inline constexpr Code kTextCurve = 1433;
inline constexpr Code kMidPointInfo = 1487;
// Mask, image mask and mesh fill follow the order of the high class 0 codes: the end is one below
// the begin, 1488 and 1489, 1492 and 1493, 1498 and 1499.
inline constexpr Code kEndMask = 1488;
inline constexpr Code kBeginMask = 1489;
inline constexpr Code kHasMask = 1490;
inline constexpr Code kLayerStructure = 1491;
inline constexpr Code kEndImageMask = 1492;
inline constexpr Code kBeginImageMask = 1493;
inline constexpr Code kSymbolMatrix = 1494;
inline constexpr Code kTransparencyData = 1495;
inline constexpr Code kMeshCurve = 1496;
inline constexpr Code kMeshFillColours = 1497;
inline constexpr Code kEndMeshFill = 1498;
inline constexpr Code kBeginMeshFill = 1499;
inline constexpr Code kLineTypeExtended = 1500;
inline constexpr Code kOverprintFill = 1501;
inline constexpr Code kOverprintStroke = 1502;
inline constexpr Code kSilhouetteEdgeMode = 1503;
inline constexpr Code kRulings = 1504;
inline constexpr Code kCurveSurfaceParameters = 1505;
inline constexpr Code kSurfaceAttributes = 1506;
inline constexpr Code kCharacterSet = 1507;
inline constexpr Code kDropShadowSpecs = 1508;
inline constexpr Code kDropShadowMode = 1509;
inline constexpr Code kCharacterMapIndex = 1510;
inline constexpr Code kCharacterMap = 1511;
inline constexpr Code kFontWidthsIndex = 1512;
inline constexpr Code kTransformStackMark = 1513;
inline constexpr Code kObjectAttributes = 1514;
inline constexpr Code kRectMeshAttributes = 1515;
inline constexpr Code kColourName = 1516;
inline constexpr Code kFontWidths = 1517;
inline constexpr Code kExtrusion = 1518;
inline constexpr Code kViewStatus = 1519;
// In the scale, rotation, translation and matrix pairs the 3D code is the even one and the 2D code
// follows it, as 1520 and 1521. kClearTransforms and kPopTransform stand between the pairs with no
// dimension of their own, so the parity of a code means nothing outside the four pairs.
inline constexpr Code kScale3D = 1520;
inline constexpr Code kScale2D = 1521;
inline constexpr Code kRotation3D = 1522;
inline constexpr Code kRotation2D = 1523;
inline constexpr Code kTranslation3D = 1524;
inline constexpr Code kTranslation2D = 1525;
inline constexpr Code kClearTransforms = 1526;
inline constexpr Code kPopTransform = 1527;
inline constexpr Code kMatrix3D = 1528;
inline constexpr Code kMatrix2D = 1529;
inline constexpr Code kCharHeightMode = 1530;
inline constexpr Code kCurrentPositionMode = 1531;
inline constexpr Code kCurrentPosition = 1532;
// A text font is given either by this code or by kTextFontIndex 1290. The two are far apart in
// value although a font record has room for both forms, its first field being an index or a name
// length.
inline constexpr Code kTextFontByName = 1533;
inline constexpr Code kFontMetrics = 1535;

// Escape (class 6) and the elements born of escapes.
inline constexpr Code kEscape = 1537;
// These are full element codes, 1536 plus an id, to be compared with a record's code field. The
// negative kEscape... constants at the end of the header are a different kind of number, the
// escape ids that go with a kEscape record.
inline constexpr Code kUnderlineMode = 1553;
inline constexpr Code kScriptMode = 1554;
inline constexpr Code kShadowMode = 1555;
inline constexpr Code kMediaSize = 1560;
inline constexpr Code kCharMode = 1568;
inline constexpr Code kResolutionMode = 1572;
inline constexpr Code kLineCapType = 1575;
inline constexpr Code kLineJoinType = 1576;
inline constexpr Code kEdgeJoinType = 1577;
inline constexpr Code kMediaType = 1600;
inline constexpr Code kNumberOfCopies = 1601;
inline constexpr Code kOrientation = 1602;
inline constexpr Code kColourReversal = 1605;
inline constexpr Code kLineCapAttribute = 1606;
inline constexpr Code kBeginEffectDef = 1609;
inline constexpr Code kEndEffectDef = 1616;
inline constexpr Code kLineEndStyleAttribute = 1617;
inline constexpr Code kBeginData = 1618;
inline constexpr Code kData = 1619;
inline constexpr Code kEndData = 1620;
// Not the same code as kBackgroundStyle 760 in class 2; a receiver that handles one does not
// thereby handle the other.
inline constexpr Code kBackgroundStyleEscape = 1621;
inline constexpr Code kEpsMode = 1622;
inline constexpr Code kFillMode = 1623;
inline constexpr Code kBeginSymbol = 1624;
inline constexpr Code kEndSymbol = 1625;
inline constexpr Code kBeginLayer = 1632;
inline constexpr Code kEndLayer = 1633;
inline constexpr Code kLayerVisibility = 1634;
inline constexpr Code kTextOffset = 1636;
// Ids 252 and 254 of class 6, still below 1792, where class 7 starts.
inline constexpr Code kTextExtent = 1788;
inline constexpr Code kOrigin = 1790;

// External (class 7).
inline constexpr Code kMessage = 1793;
inline constexpr Code kApplicationData = 1794;

// Segments (class 8) and raster and reply inquiries (class 9).
inline constexpr Code kCopySegment = 2049;
inline constexpr Code kInheritanceFilter = 2050;
inline constexpr Code kClipInheritance = 2051;
inline constexpr Code kSegmentHighlighting = 2053;
inline constexpr Code kSegmentDisplayPriority = 2054;
inline constexpr Code kSegmentPickPriority = 2055;
inline constexpr Code kCopySegment3D = 2301;
// By value this and kInsertedObjectExtent belong to class 8, as ids 254 and 255; class 9 starts at
// 2304. A test on the class alone therefore groups them with the segment codes.
inline constexpr Code kCurrentPositionInquiry = 2302;
inline constexpr Code kInsertedObjectExtent = 2303;
inline constexpr Code kPelArray = 2305;
inline constexpr Code kDrawMode = 2310;

// Error stack (class 15).
inline constexpr Code kInquireErrorStack = 3841;
// Class 15 holds the largest codes here. A table indexed directly by code would need 3844 entries
// to reach kEmptyErrorStack, nearly all of them unused.
inline constexpr Code kPopErrorStack = 3842;
inline constexpr Code kEmptyErrorStack = 3843;

// ---------------------------------------------------------------------------------------------
// Record layouts.

inline constexpr std::size_t kHeader32 = 24;
// A record's full size is its header plus its length field. Two 24-byte points make 24 + 48 = 72
// bytes in the 32-bit layout; two 4-byte points make 8 + 8 = 16 in this one.
inline constexpr std::size_t kHeader16 = 8;
// The code field in front is four bytes wide although Code has two, so the length starts at 4 and
// not at 2. The handle then fills bytes 8 to 15, and the reserved bytes 16 to 23 complete the
// header.
inline constexpr std::size_t kLengthOffset32 = 4;
inline constexpr std::size_t kHandleOffset32 = 8;
inline constexpr std::size_t kLengthOffset16 = 2;
// Reserved bytes in front of an ESCAPE's parameters, counted in its length.
inline constexpr std::size_t kEscapeReserved32 = 8;
// Parameters of a 16-bit ESCAPE start at 8 + 4 = 12, those of a 32-bit one at 24 + 8 = 32. As the
// length includes the reserved bytes, a 32-bit length of 20 leaves 12 bytes of parameters;
// forgetting the subtraction would read 8 bytes past the record.
inline constexpr std::size_t kEscapeReserved16 = 4;
// The largest 16-bit record, header included.
inline constexpr std::size_t kMaxRecord16 = 65535;

// The 6 trailing bytes bring 8 + 8 + 2 up to 24, a multiple of 8, so the doubles of each following
// point keep their alignment. Point i of a list that starts right after the header is at 24 + 24 *
// i.
inline constexpr std::size_t kPoint32 = 24;  // {f64 x, f64 y, u16 flag, 6 bytes}
inline constexpr std::size_t kPoint3D32 = 32;
inline constexpr std::size_t kPoint16 = 4;  // {i16 x, i16 y}
// Flagged and plain points need different strides: the third point is at byte 12 of a flagged list
// and at byte 8 of a plain one. Within kMaxRecord16 the parameters have 65535 - 8 = 65527 bytes,
// enough for 10921 flagged or 16381 plain points when nothing else is stored.
inline constexpr std::size_t kFlaggedPoint16 = 6;
inline constexpr std::size_t kColourSlot32 = 32;
inline constexpr std::size_t kColourDescription = 28;
// The size is 4 + 64 with no padding, so it is not a multiple of 8. In the text-extent request the
// font at 136 ends at 204, and the position's doubles start at 208, four bytes later.
inline constexpr std::size_t kFontRecord = 68;  // {u32 index or name length, 64 name bytes}
inline constexpr std::size_t kFontName = 64;
inline constexpr std::uint16_t kVisibleEdge = 1;

// Escape ids of the 16-bit form of the protection-region elements.
inline constexpr std::int32_t kEscapeBeginProtection = -32757;      // 0x800B
// The ids are signed: 0x800C is 32780 as an unsigned number and 32780 - 65536 = -32756 as a signed
// 16-bit one. A 16-bit field must be sign-extended before the comparison, or the value 32780
// matches nothing.
inline constexpr std::int32_t kEscapeEndProtection = -32756;        // 0x800C
inline constexpr std::int32_t kEscapeProtectionIndicator = -32755;  // 0x800D

}  // namespace metaink::element

#pragma once
// Identifiers of the windows' controls. The widgets carry them as their object names, so a
// test finds control 1025 by name.

namespace tarvex::ctl {

enum : int {
    // Main window.
    StatusBar = 708,
    ListView = 720,
    Toolbar = 762,

    // Filter dialog.
    FilterDialog = 2044,
    FilterOk = 1,
    FilterHostAddress = 1014,
    FilterPortSwitch = 1015,
    FilterRemove = 1019,
    FilterAdd = 1020,
    FilterRangesHeading = 1023,
    FilterHostHeading = 1024,
    FilterRangeText = 1025,
    FilterRanges = 2000,
    FilterHostSwitch = 2003,

    // Protocol statistics dialog: the label of line n is StatsLabel + n, its value
    // StatsValue + n.
    StatsDialog = 900,
    StatsTitle = 901,
    StatsLabel = 100,
    StatsValue = 2,
    StatsOk = 1005,

    // Interface statistics dialog.
    IfaceDialog = 2015,
    IfaceOk = 2,
    IfaceGatewayLabel = 1000,
    IfaceList = 2001,
    IfaceKind = 2004,
    IfaceHardware = 2005,
    IfaceAddress = 2006,
    IfaceMask = 2007,
    IfaceDhcp = 2008,
    IfaceSpeed = 2009,
    IfaceOutErrors = 2010,
    IfaceInErrors = 2011,
    IfaceGateway = 2012,
    IfaceSent = 2013,
    IfaceReceived = 2014,

    // Every dialog's OK button.
    DialogOk = 2,

    // Host information dialog.
    HostInfoDialog = 1400,
    HostInfoName = 1401,
    HostInfoAddress = 1402,
    HostInfoClass = 1403,
    HostInfoRegion = 1404,
    HostInfoDomain = 1405,
    HostInfoWebServer = 1406,
    HostInfoNameLabel = 1007,
    HostInfoAddressLabel = 31,
    HostInfoClassLabel = 33,
    HostInfoRegionLabel = 35,
    HostInfoDomainLabel = 34,
    HostInfoWebServerLabel = 52,

    // Host cache viewer.
    HostCacheDialog = 1900,
    HostCacheList = 1702,
    HostCacheName = 1902,
    HostCacheAddress = 1903,
    HostCacheWebServer = 1904,

    // Service browser.
    ServiceDialog = 1300,
    ServiceList = 1301,
    ServiceName = 1302,
    ServicePort = 1303,
    ServiceDescription = 1304,
    ServiceGroup = 1305,
    ServiceByName = 1031,
    ServiceByPort = 1032,

    // Country browser.
    CountryDialog = 1700,
    CountryList = 1702,
    CountryCode = 1703,
    CountryName = 1704,
    CountryPosition = 1705,
    CountryByName = 1028,
    CountryByCode = 1029,

    // Options sheet: the pages (dialogs 103, 102, 104, 105) and their controls. Numbers repeat
    // across pages; each page knows only its own.
    OptionsGeneralPage = 103,
    OptionsListPage = 102,
    OptionsFilterPage = 104,
    OptionsLookupPage = 105,
    GeneralMinimizeOnClose = 1737,
    GeneralStartInTray = 1738,
    GeneralAlwaysOnTop = 1743,
    ListServiceNames = 1739,
    ListLocalhostNames = 1741,
    ListAutoRefresh = 1742,
    ListRefreshSlider = 1743,
    ListAutoPause = 1744,
    ListRefreshValue = 1509,
    ListRefreshHint = 1513,
    FilterShowTcp = 1744,
    FilterShowUdp = 1745,
    LookupAutoResolve = 1751,
    LookupLimitLabel = 1006,
    LookupLimit = 1750,
    LookupRefreshOnResolve = 1749,

    // About box (dialog 1000).
    AboutDialog = 1000,
    AboutOk = 1,
    AboutProduct = 2018,
    AboutContact = 1133,
    AboutWebPage = 1134,
};

}  // namespace tarvex::ctl

<html>
<head>
<meta name="page" content="apc_compat">
</head>
<body class='apc_compat'>
<?cs # A field of the form, shown as it is now: a text box, or a list of the
   words the form takes with the shown text first when it is none of them,
   so the form posted back as shown carries every field as shown. ?><?cs
def:row_head(name) ?><tr><th scope="row"><label for="field-<?cs var:name ?>"><?cs var:name ?></label></th><?cs /def ?><?cs
def:text(name) ?><?cs call:row_head(name) ?><td><input type="text" id="field-<?cs var:name ?>" name="<?cs var:name ?>" value="<?cs var:compat_sub(name) ?>"></td></tr>
<?cs /def ?><?cs
def:shown(name) ?><?cs call:row_head(name) ?><td><input type="text" readonly id="field-<?cs var:name ?>" name="<?cs var:name ?>" value="<?cs var:compat_sub(name) ?>"></td></tr>
<?cs /def ?><?cs
def:option(word) ?><?cs if:word != "" ?><option value="<?cs var:word ?>"<?cs if:compat_shown == word ?> selected<?cs /if ?>><?cs var:word ?></option><?cs /if ?><?cs /def ?><?cs
def:choose(name, w1, w2, w3, w4, w5) ?><?cs set:compat_shown = compat_sub(name) ?><?cs call:row_head(name) ?><td><select id="field-<?cs var:name ?>" name="<?cs var:name ?>"><?cs
if:!(compat_shown == w1 || compat_shown == w2 || (w3 != "" && compat_shown == w3) || (w4 != "" && compat_shown == w4) ||
    (w5 != "" && compat_shown == w5)) ?><option value="<?cs var:compat_shown ?>" selected><?cs var:compat_shown ?></option><?cs /if ?><?cs
call:option(w1) ?><?cs call:option(w2) ?><?cs call:option(w3) ?><?cs call:option(w4) ?><?cs call:option(w5) ?></select></td></tr>
<?cs /def ?>
<h1><?cs var:localize("compat.title") ?></h1>
<p><?cs var:localize("compat.intro") ?></p>
<form class='compat-form' method="post" action="webadmin">
<input type="hidden" name="action" value="apc_compat">
<section class='compat' id="section-system">
<h2><?cs var:localize("compat.system") ?></h2>
<table class='fields'>
<?cs call:text("accessPointName") ?>
<?cs call:text("relayEnabled") ?>
<?cs call:text("relayHost") ?>
<?cs call:text("relayPort") ?>
<?cs call:choose("contentFilter", "on", "off", "", "", "") ?>
<?cs call:text("dnsOne0") ?>
<?cs call:text("dnsOne1") ?>
<?cs call:text("dnsOne2") ?>
<?cs call:text("dnsOne3") ?>
<?cs call:text("dnsTwo0") ?>
<?cs call:text("dnsTwo1") ?>
<?cs call:text("dnsTwo2") ?>
<?cs call:text("dnsTwo3") ?>
<?cs call:choose("dynamicDns", "on", "off", "", "", "") ?>
<?cs call:shown("firmwareVersion") ?>
<?cs call:shown("model") ?>
<?cs call:shown("platform") ?>
<?cs call:text("gateway0") ?>
<?cs call:text("gateway1") ?>
<?cs call:text("gateway2") ?>
<?cs call:text("gateway3") ?>
<?cs call:choose("ipsecPassthroughEnabled", "on", "off", "", "", "") ?>
<?cs call:text("ipsecPassthroughIp0") ?>
<?cs call:text("ipsecPassthroughIp1") ?>
<?cs call:text("ipsecPassthroughIp2") ?>
<?cs call:text("ipsecPassthroughIp3") ?>
<?cs call:shown("showLastXEvents") ?>
<?cs call:shown("showLastXUrls") ?>
<?cs call:text("splashScreenEnabled") ?>
<?cs call:text("splashScreenText") ?>
<?cs call:choose("vpnPassthroughEnabled", "on", "off", "", "", "") ?>
<?cs call:text("vpnPassthroughIp0") ?>
<?cs call:text("vpnPassthroughIp1") ?>
<?cs call:text("vpnPassthroughIp2") ?>
<?cs call:text("vpnPassthroughIp3") ?>
<?cs call:shown("locallyModified") ?>
<?cs call:shown("clusterSize") ?>
</table>
</section>
<section class='compat' id="section-lan">
<h2><?cs var:localize("compat.lan") ?></h2>
<table class='fields'>
<?cs call:shown("actualLanIpAddress") ?>
<?cs call:shown("actualLanNetmask") ?>
<?cs call:shown("guestMacAddress") ?>
<?cs call:shown("guestSubnet") ?>
<?cs call:shown("guestTotalBytesReceived") ?>
<?cs call:shown("guestTotalBytesTransmitted") ?>
<?cs call:shown("guestTotalErrorsOnReception") ?>
<?cs call:shown("guestTotalErrorsOnTransmission") ?>
<?cs call:shown("guestTotalPacketsReceived") ?>
<?cs call:shown("guestTotalPacketsTransmitted") ?>
<?cs call:shown("guestVlanId") ?>
<?cs call:choose("lanConnectionType", "dhcp", "staticIp", "", "", "") ?>
<?cs call:text("lanIp0") ?>
<?cs call:text("lanIp1") ?>
<?cs call:text("lanIp2") ?>
<?cs call:text("lanIp3") ?>
<?cs call:shown("actualLanIp0") ?>
<?cs call:shown("actualLanIp1") ?>
<?cs call:shown("actualLanIp2") ?>
<?cs call:shown("actualLanIp3") ?>
<?cs call:shown("lanMacAddress") ?>
<?cs call:text("lanNetmask0") ?>
<?cs call:text("lanNetmask1") ?>
<?cs call:text("lanNetmask2") ?>
<?cs call:text("lanNetmask3") ?>
<?cs call:shown("actualLanNetmask0") ?>
<?cs call:shown("actualLanNetmask1") ?>
<?cs call:shown("actualLanNetmask2") ?>
<?cs call:shown("actualLanNetmask3") ?>
<?cs call:shown("lanTotalBytesReceived") ?>
<?cs call:shown("lanTotalBytesTransmitted") ?>
<?cs call:shown("lanTotalErrorsOnReception") ?>
<?cs call:shown("lanTotalErrorsOnTransmission") ?>
<?cs call:shown("lanTotalPacketsReceived") ?>
<?cs call:shown("lanTotalPacketsTransmitted") ?>
<?cs call:shown("lanVlanId") ?>
<?cs call:text("stpEnabled") ?>
<?cs call:text("stpHello") ?>
<?cs call:text("stpFd") ?>
<?cs call:text("stpPriority") ?>
</table>
</section>
<section class='compat' id="section-radios">
<h2><?cs var:localize("compat.radios") ?></h2>
<table class='fields'>
<?cs call:choose("apDetectionEnabled", "on", "off", "", "", "") ?>
<?cs call:choose("loadBalancingEnabled", "on", "off", "", "", "") ?>
<?cs call:text("loadBalancingAdmissionControlUtilizationThreshold") ?>
<?cs call:text("loadBalancingDisassociationStationThreshold") ?>
<?cs call:text("loadBalancingDisassociationUtilizationThreshold") ?>
<?cs call:choose("r1SuperAG", "on", "off", "", "", "") ?>
<?cs call:shown("r1ActualChannel") ?>
<?cs call:text("r1BeaconInterval") ?>
<?cs call:text("r1Channel") ?>
<?cs call:text("r1FragmThreshold") ?>
<?cs call:shown("r1Freq") ?>
<?cs call:text("r1Mode") ?>
<?cs call:choose("r1RadioStatus", "on", "off", "", "", "") ?>
<?cs call:text("r1RtsThreshold") ?>
<?cs call:text("r1TxPowerAdjustment") ?>
<?cs call:text("r1b1DtimPeriod") ?>
<?cs call:shown("r1b1MacAddress") ?>
<?cs call:text("r1b1MaxStations") ?>
<?cs call:text("r1b1s1Ssid") ?>
<?cs call:shown("r1b1s1TotalBytesReceived") ?>
<?cs call:shown("r1b1s1TotalBytesTransmitted") ?>
<?cs call:shown("r1b1s1TotalErrorsOnReception") ?>
<?cs call:shown("r1b1s1TotalErrorsOnTransmission") ?>
<?cs call:shown("r1b1s1TotalPacketsReceived") ?>
<?cs call:shown("r1b1s1TotalPacketsTransmitted") ?>
<?cs call:text("r1b2DtimPeriod") ?>
<?cs call:shown("r1b2MacAddress") ?>
<?cs call:text("r1b2MaxStations") ?>
<?cs call:text("r1b2s1Ssid") ?>
<?cs call:shown("r1b2s1TotalBytesReceived") ?>
<?cs call:shown("r1b2s1TotalBytesTransmitted") ?>
<?cs call:shown("r1b2s1TotalErrorsOnReception") ?>
<?cs call:shown("r1b2s1TotalErrorsOnTransmission") ?>
<?cs call:shown("r1b2s1TotalPacketsReceived") ?>
<?cs call:shown("r1b2s1TotalPacketsTransmitted") ?>
<?cs call:choose("r2SuperAG", "on", "off", "", "", "") ?>
<?cs call:shown("r2ActualChannel") ?>
<?cs call:text("r2BeaconInterval") ?>
<?cs call:text("r2Channel") ?>
<?cs call:text("r2FragmThreshold") ?>
<?cs call:shown("r2Freq") ?>
<?cs call:text("r2Mode") ?>
<?cs call:choose("r2RadioStatus", "on", "off", "", "", "") ?>
<?cs call:text("r2RtsThreshold") ?>
<?cs call:text("r2TxPowerAdjustment") ?>
<?cs call:text("r2b1DtimPeriod") ?>
<?cs call:shown("r2b1MacAddress") ?>
<?cs call:text("r2b1MaxStations") ?>
<?cs call:text("r2b1s1Ssid") ?>
<?cs call:shown("r2b1s1TotalBytesReceived") ?>
<?cs call:shown("r2b1s1TotalBytesTransmitted") ?>
<?cs call:shown("r2b1s1TotalErrorsOnReception") ?>
<?cs call:shown("r2b1s1TotalErrorsOnTransmission") ?>
<?cs call:shown("r2b1s1TotalPacketsReceived") ?>
<?cs call:shown("r2b1s1TotalPacketsTransmitted") ?>
<?cs call:text("r2b2DtimPeriod") ?>
<?cs call:shown("r2b2MacAddress") ?>
<?cs call:text("r2b2MaxStations") ?>
<?cs call:text("r2b2s1Ssid") ?>
<?cs call:shown("r2b2s1TotalBytesReceived") ?>
<?cs call:shown("r2b2s1TotalBytesTransmitted") ?>
<?cs call:shown("r2b2s1TotalErrorsOnReception") ?>
<?cs call:shown("r2b2s1TotalErrorsOnTransmission") ?>
<?cs call:shown("r2b2s1TotalPacketsReceived") ?>
<?cs call:shown("r2b2s1TotalPacketsTransmitted") ?>
<?cs call:shown("ieee80211aChannels") ?>
<?cs call:shown("ieee80211bChannels") ?>
<?cs call:shown("ieee80211gChannels") ?>
<?cs call:shown("AtherosTurboChannels") ?>
<?cs call:shown("AtherosDynTurboChannels") ?>
<?cs call:shown("AtherosTurboGChannels") ?>
<?cs call:shown("AtherosDynTurboGChannels") ?>
<?cs call:choose("dot11dEnabled", "up", "down", "", "", "") ?>
<?cs call:text("stationIsolationEnabled") ?>
</table>
</section>
<section class='compat' id="section-queues">
<h2><?cs var:localize("compat.queues") ?></h2>
<table class='fields'>
<?cs call:text("txQueueData0Aifs") ?>
<?cs call:text("txQueueData0Burst") ?>
<?cs call:text("txQueueData0Cwmax") ?>
<?cs call:text("txQueueData0Cwmin") ?>
<?cs call:text("txQueueData1Aifs") ?>
<?cs call:text("txQueueData1Burst") ?>
<?cs call:text("txQueueData1Cwmax") ?>
<?cs call:text("txQueueData1Cwmin") ?>
<?cs call:text("txQueueData2Aifs") ?>
<?cs call:text("txQueueData2Burst") ?>
<?cs call:text("txQueueData2Cwmax") ?>
<?cs call:text("txQueueData2Cwmin") ?>
<?cs call:text("txQueueData3Aifs") ?>
<?cs call:text("txQueueData3Burst") ?>
<?cs call:text("txQueueData3Cwmax") ?>
<?cs call:text("txQueueData3Cwmin") ?>
<?cs call:text("wmeEnabled") ?>
<?cs call:text("wmeQueueData0Aifs") ?>
<?cs call:text("wmeQueueData0Cwmax") ?>
<?cs call:text("wmeQueueData0Cwmin") ?>
<?cs call:text("wmeQueueData0TxopLimit") ?>
<?cs call:text("wmeQueueData0Acm") ?>
<?cs call:text("wmeQueueData1Acm") ?>
<?cs call:text("wmeQueueData2Acm") ?>
<?cs call:text("wmeQueueData3Acm") ?>
<?cs call:text("wmeQueueData1Aifs") ?>
<?cs call:text("wmeQueueData1Cwmax") ?>
<?cs call:text("wmeQueueData1Cwmin") ?>
<?cs call:text("wmeQueueData1TxopLimit") ?>
<?cs call:text("wmeQueueData2Aifs") ?>
<?cs call:text("wmeQueueData2Cwmax") ?>
<?cs call:text("wmeQueueData2Cwmin") ?>
<?cs call:text("wmeQueueData2TxopLimit") ?>
<?cs call:text("wmeQueueData3Aifs") ?>
<?cs call:text("wmeQueueData3Cwmax") ?>
<?cs call:text("wmeQueueData3Cwmin") ?>
<?cs call:text("wmeQueueData3TxopLimit") ?>
<?cs call:text("wmeWifiNoackTestEnabled") ?>
</table>
</section>
<section class='compat' id="section-security">
<h2><?cs var:localize("compat.security") ?></h2>
<table class='fields'>
<?cs call:choose("macFilterEnabled", "on", "off", "", "", "") ?>
<?cs call:text("internalBlockBroadcasts") ?>
<?cs call:choose("securityMode", "plain-text", "static-wep", "dot1x", "wpa-personal", "wpa-enterprise") ?>
<?cs call:text("wepTransferKeyIndex") ?>
<?cs call:text("wepKeyLength") ?>
<?cs call:choose("useAsciiWepKeys", "on", "off", "", "", "") ?>
<?cs call:text("wepKey1") ?>
<?cs call:text("wepKey2") ?>
<?cs call:text("wepKey3") ?>
<?cs call:text("wepKey4") ?>
<?cs call:choose("authAlgs", "both", "open system", "shared key", "", "") ?>
<?cs call:choose("wpaPairwiseCipher", "both", "TKIP", "CCMP", "", "") ?>
<?cs call:text("wpaPskKey") ?>
<?cs call:choose("wpa2Clients", "both", "WPA", "WPA2", "", "") ?>
<?cs call:choose("wpa2PreAuth", "on", "off", "", "", "") ?>
<?cs call:choose("authServer", "builtIn", "external", "", "", "") ?>
<?cs call:text("radiusIp0") ?>
<?cs call:text("radiusIp1") ?>
<?cs call:text("radiusIp2") ?>
<?cs call:text("radiusIp3") ?>
<?cs call:text("radiusKey") ?>
<?cs call:choose("radiusAcctEnabled", "on", "off", "", "", "") ?>
<?cs call:choose("allowNonWpaClients", "on", "off", "", "", "") ?>
</table>
</section>
<section class='compat' id="section-vwn">
<h2><?cs var:localize("compat.vwn") ?></h2>
<table class='fields'>
<?cs call:shown("virtualWirelessNetworksEnabled") ?>
<?cs call:choose("vwn1Status", "on", "off", "", "", "") ?>
<?cs call:text("vwn1Ssid") ?>
<?cs call:text("vwn1VlanId") ?>
<?cs call:text("vwn1BlockBroadcasts") ?>
<?cs call:choose("vwn1securityMode", "plain-text", "static-wep", "dot1x", "wpa-personal", "wpa-enterprise") ?>
<?cs call:text("vwn1wepTransferKeyIndex") ?>
<?cs call:text("vwn1wepKeyLength") ?>
<?cs call:choose("vwn1useAsciiWepKeys", "on", "off", "", "", "") ?>
<?cs call:text("vwn1wepKey1") ?>
<?cs call:text("vwn1wepKey2") ?>
<?cs call:text("vwn1wepKey3") ?>
<?cs call:text("vwn1wepKey4") ?>
<?cs call:choose("vwn1authAlgs", "both", "open system", "shared key", "", "") ?>
<?cs call:choose("vwn1wpaPairwiseCipher", "both", "TKIP", "CCMP", "", "") ?>
<?cs call:text("vwn1wpaPskKey") ?>
<?cs call:choose("vwn1wpa2Clients", "both", "WPA", "WPA2", "", "") ?>
<?cs call:choose("vwn1wpa2PreAuth", "on", "off", "", "", "") ?>
<?cs call:choose("vwn1authServer", "builtIn", "external", "", "", "") ?>
<?cs call:text("vwn1radiusIp0") ?>
<?cs call:text("vwn1radiusIp1") ?>
<?cs call:text("vwn1radiusIp2") ?>
<?cs call:text("vwn1radiusIp3") ?>
<?cs call:text("vwn1radiusKey") ?>
<?cs call:choose("vwn1radiusAcctEnabled", "on", "off", "", "", "") ?>
<?cs call:choose("vwn1allowNonWpaClients", "on", "off", "", "", "") ?>
<?cs call:choose("vwn2Status", "on", "off", "", "", "") ?>
<?cs call:text("vwn2Ssid") ?>
<?cs call:text("vwn2VlanId") ?>
<?cs call:text("vwn2BlockBroadcasts") ?>
<?cs call:choose("vwn2securityMode", "plain-text", "static-wep", "dot1x", "wpa-personal", "wpa-enterprise") ?>
<?cs call:text("vwn2wepTransferKeyIndex") ?>
<?cs call:text("vwn2wepKeyLength") ?>
<?cs call:choose("vwn2useAsciiWepKeys", "on", "off", "", "", "") ?>
<?cs call:text("vwn2wepKey1") ?>
<?cs call:text("vwn2wepKey2") ?>
<?cs call:text("vwn2wepKey3") ?>
<?cs call:text("vwn2wepKey4") ?>
<?cs call:choose("vwn2authAlgs", "both", "open system", "shared key", "", "") ?>
<?cs call:choose("vwn2wpaPairwiseCipher", "both", "TKIP", "CCMP", "", "") ?>
<?cs call:text("vwn2wpaPskKey") ?>
<?cs call:choose("vwn2wpa2Clients", "both", "WPA", "WPA2", "", "") ?>
<?cs call:choose("vwn2wpa2PreAuth", "on", "off", "", "", "") ?>
<?cs call:choose("vwn2authServer", "builtIn", "external", "", "", "") ?>
<?cs call:text("vwn2radiusIp0") ?>
<?cs call:text("vwn2radiusIp1") ?>
<?cs call:text("vwn2radiusIp2") ?>
<?cs call:text("vwn2radiusIp3") ?>
<?cs call:text("vwn2radiusKey") ?>
<?cs call:choose("vwn2radiusAcctEnabled", "on", "off", "", "", "") ?>
<?cs call:choose("vwn2allowNonWpaClients", "on", "off", "", "", "") ?>
</table>
</section>
<section class='compat' id="section-wds">
<h2><?cs var:localize("compat.wds") ?></h2>
<table class='fields'>
<?cs call:shown("r1wdsLocalAddress") ?>
<?cs call:shown("r2wdsLocalAddress") ?>
<?cs call:choose("wdswlan0wds0Radio", "1", "2", "", "", "") ?>
<?cs call:text("wdswlan0wds0RemoteAddress") ?>
<?cs call:choose("wdswlan0wds0Bridge", "Internal", "Guest", "", "", "") ?>
<?cs call:choose("wdswlan0wds0useAsciiWepKeys", "on", "off", "", "", "") ?>
<?cs call:choose("wdswlan0wds0WepEnabled", "on", "off", "", "", "") ?>
<?cs call:text("wdswlan0wds0wepKeyLength") ?>
<?cs call:text("wdswlan0wds0wepKey") ?>
<?cs call:choose("wdswlan0wds1Radio", "1", "2", "", "", "") ?>
<?cs call:text("wdswlan0wds1RemoteAddress") ?>
<?cs call:choose("wdswlan0wds1Bridge", "Internal", "Guest", "", "", "") ?>
<?cs call:choose("wdswlan0wds1useAsciiWepKeys", "on", "off", "", "", "") ?>
<?cs call:choose("wdswlan0wds1WepEnabled", "on", "off", "", "", "") ?>
<?cs call:text("wdswlan0wds1wepKeyLength") ?>
<?cs call:text("wdswlan0wds1wepKey") ?>
<?cs call:choose("wdswlan0wds2Radio", "1", "2", "", "", "") ?>
<?cs call:text("wdswlan0wds2RemoteAddress") ?>
<?cs call:choose("wdswlan0wds2Bridge", "Internal", "Guest", "", "", "") ?>
<?cs call:choose("wdswlan0wds2useAsciiWepKeys", "on", "off", "", "", "") ?>
<?cs call:choose("wdswlan0wds2WepEnabled", "on", "off", "", "", "") ?>
<?cs call:text("wdswlan0wds2wepKeyLength") ?>
<?cs call:text("wdswlan0wds2wepKey") ?>
<?cs call:choose("wdswlan0wds3Radio", "1", "2", "", "", "") ?>
<?cs call:text("wdswlan0wds3RemoteAddress") ?>
<?cs call:choose("wdswlan0wds3Bridge", "Internal", "Guest", "", "", "") ?>
<?cs call:choose("wdswlan0wds3useAsciiWepKeys", "on", "off", "", "", "") ?>
<?cs call:choose("wdswlan0wds3WepEnabled", "on", "off", "", "", "") ?>
<?cs call:text("wdswlan0wds3wepKeyLength") ?>
<?cs call:text("wdswlan0wds3wepKey") ?>
</table>
</section>
<section class='compat' id="section-tables">
<h2><?cs var:localize("compat.tables") ?></h2>
<table class='fields'>
<tr><th scope="row">apsTable</th><td id="field-apsTable"><?cs var:compat_sub("apsTable") ?></td></tr>
<tr><th scope="row">blockedUrlLogTable</th><td id="field-blockedUrlLogTable"><?cs var:compat_sub("blockedUrlLogTable") ?></td></tr>
</table>
</section>
<p><button type="submit" id="apply"><?cs var:localize("compat.apply") ?></button></p>
</form>
</body>
</html>

<html>
<head>
<meta name="page" content="apc_compat">
</head>
<body class='apc_compat'>
<h1><?cs var:localize("compat.title") ?></h1>
<p><?cs var:localize("compat.intro") ?></p>
<form class='compat-switches' method="post" action="webadmin">
<input type="hidden" name="action" value="apc_compat">
<label><input type="checkbox" id="switch-dynamicDns" name="dynamicDns" value="on" <?cs var:compat_checked("dynamicDns, on") ?>> dynamicDns</label>
<label><input type="checkbox" id="switch-r1RadioStatus" name="r1RadioStatus" value="on" <?cs var:compat_checked("r1RadioStatus, on") ?>> r1RadioStatus</label>
<label for="switch-lanConnectionType">lanConnectionType</label>
<select id="switch-lanConnectionType" name="lanConnectionType">
<option value="dhcp" <?cs var:compat_selected("lanConnectionType, dhcp") ?>>dhcp</option>
<option value="staticIp" <?cs var:compat_selected("lanConnectionType, staticIp") ?>>staticIp</option>
</select>
<label for="switch-r1Channel">r1Channel</label>
<input type="text" id="switch-r1Channel" name="r1Channel" value="<?cs var:compat_sub("r1Channel") ?>">
<button type="submit"><?cs var:localize("compat.apply") ?></button>
</form>
<section class='compat' id="section-system">
<h2><?cs var:localize("compat.system") ?></h2>
<table class='fields'>
<tr><th scope="row">accessPointName</th><td id="field-accessPointName"><?cs var:compat_sub("accessPointName") ?></td></tr>
<tr><th scope="row">relayEnabled</th><td id="field-relayEnabled"><?cs var:compat_sub("relayEnabled") ?></td></tr>
<tr><th scope="row">relayHost</th><td id="field-relayHost"><?cs var:compat_sub("relayHost") ?></td></tr>
<tr><th scope="row">relayPort</th><td id="field-relayPort"><?cs var:compat_sub("relayPort") ?></td></tr>
<tr><th scope="row">contentFilter</th><td id="field-contentFilter"><?cs var:compat_sub("contentFilter") ?></td></tr>
<tr><th scope="row">dnsOne0</th><td id="field-dnsOne0"><?cs var:compat_sub("dnsOne0") ?></td></tr>
<tr><th scope="row">dnsOne1</th><td id="field-dnsOne1"><?cs var:compat_sub("dnsOne1") ?></td></tr>
<tr><th scope="row">dnsOne2</th><td id="field-dnsOne2"><?cs var:compat_sub("dnsOne2") ?></td></tr>
<tr><th scope="row">dnsOne3</th><td id="field-dnsOne3"><?cs var:compat_sub("dnsOne3") ?></td></tr>
<tr><th scope="row">dnsTwo0</th><td id="field-dnsTwo0"><?cs var:compat_sub("dnsTwo0") ?></td></tr>
<tr><th scope="row">dnsTwo1</th><td id="field-dnsTwo1"><?cs var:compat_sub("dnsTwo1") ?></td></tr>
<tr><th scope="row">dnsTwo2</th><td id="field-dnsTwo2"><?cs var:compat_sub("dnsTwo2") ?></td></tr>
<tr><th scope="row">dnsTwo3</th><td id="field-dnsTwo3"><?cs var:compat_sub("dnsTwo3") ?></td></tr>
<tr><th scope="row">dynamicDns</th><td id="field-dynamicDns"><?cs var:compat_sub("dynamicDns") ?></td></tr>
<tr><th scope="row">firmwareVersion</th><td id="field-firmwareVersion"><?cs var:compat_sub("firmwareVersion") ?></td></tr>
<tr><th scope="row">model</th><td id="field-model"><?cs var:compat_sub("model") ?></td></tr>
<tr><th scope="row">platform</th><td id="field-platform"><?cs var:compat_sub("platform") ?></td></tr>
<tr><th scope="row">gateway0</th><td id="field-gateway0"><?cs var:compat_sub("gateway0") ?></td></tr>
<tr><th scope="row">gateway1</th><td id="field-gateway1"><?cs var:compat_sub("gateway1") ?></td></tr>
<tr><th scope="row">gateway2</th><td id="field-gateway2"><?cs var:compat_sub("gateway2") ?></td></tr>
<tr><th scope="row">gateway3</th><td id="field-gateway3"><?cs var:compat_sub("gateway3") ?></td></tr>
<tr><th scope="row">ipsecPassthroughEnabled</th><td id="field-ipsecPassthroughEnabled"><?cs var:compat_sub("ipsecPassthroughEnabled") ?></td></tr>
<tr><th scope="row">ipsecPassthroughIp0</th><td id="field-ipsecPassthroughIp0"><?cs var:compat_sub("ipsecPassthroughIp0") ?></td></tr>
<tr><th scope="row">ipsecPassthroughIp1</th><td id="field-ipsecPassthroughIp1"><?cs var:compat_sub("ipsecPassthroughIp1") ?></td></tr>
<tr><th scope="row">ipsecPassthroughIp2</th><td id="field-ipsecPassthroughIp2"><?cs var:compat_sub("ipsecPassthroughIp2") ?></td></tr>
<tr><th scope="row">ipsecPassthroughIp3</th><td id="field-ipsecPassthroughIp3"><?cs var:compat_sub("ipsecPassthroughIp3") ?></td></tr>
<tr><th scope="row">showLastXEvents</th><td id="field-showLastXEvents"><?cs var:compat_sub("showLastXEvents") ?></td></tr>
<tr><th scope="row">showLastXUrls</th><td id="field-showLastXUrls"><?cs var:compat_sub("showLastXUrls") ?></td></tr>
<tr><th scope="row">splashScreenEnabled</th><td id="field-splashScreenEnabled"><?cs var:compat_sub("splashScreenEnabled") ?></td></tr>
<tr><th scope="row">splashScreenText</th><td id="field-splashScreenText"><?cs var:compat_sub("splashScreenText") ?></td></tr>
<tr><th scope="row">vpnPassthroughEnabled</th><td id="field-vpnPassthroughEnabled"><?cs var:compat_sub("vpnPassthroughEnabled") ?></td></tr>
<tr><th scope="row">vpnPassthroughIp0</th><td id="field-vpnPassthroughIp0"><?cs var:compat_sub("vpnPassthroughIp0") ?></td></tr>
<tr><th scope="row">vpnPassthroughIp1</th><td id="field-vpnPassthroughIp1"><?cs var:compat_sub("vpnPassthroughIp1") ?></td></tr>
<tr><th scope="row">vpnPassthroughIp2</th><td id="field-vpnPassthroughIp2"><?cs var:compat_sub("vpnPassthroughIp2") ?></td></tr>
<tr><th scope="row">vpnPassthroughIp3</th><td id="field-vpnPassthroughIp3"><?cs var:compat_sub("vpnPassthroughIp3") ?></td></tr>
<tr><th scope="row">locallyModified</th><td id="field-locallyModified"><?cs var:compat_sub("locallyModified") ?></td></tr>
<tr><th scope="row">clusterSize</th><td id="field-clusterSize"><?cs var:compat_sub("clusterSize") ?></td></tr>
</table>
</section>
<section class='compat' id="section-lan">
<h2><?cs var:localize("compat.lan") ?></h2>
<table class='fields'>
<tr><th scope="row">actualLanIpAddress</th><td id="field-actualLanIpAddress"><?cs var:compat_sub("actualLanIpAddress") ?></td></tr>
<tr><th scope="row">actualLanNetmask</th><td id="field-actualLanNetmask"><?cs var:compat_sub("actualLanNetmask") ?></td></tr>
<tr><th scope="row">guestMacAddress</th><td id="field-guestMacAddress"><?cs var:compat_sub("guestMacAddress") ?></td></tr>
<tr><th scope="row">guestSubnet</th><td id="field-guestSubnet"><?cs var:compat_sub("guestSubnet") ?></td></tr>
<tr><th scope="row">guestTotalBytesReceived</th><td id="field-guestTotalBytesReceived"><?cs var:compat_sub("guestTotalBytesReceived") ?></td></tr>
<tr><th scope="row">guestTotalBytesTransmitted</th><td id="field-guestTotalBytesTransmitted"><?cs var:compat_sub("guestTotalBytesTransmitted") ?></td></tr>
<tr><th scope="row">guestTotalErrorsOnReception</th><td id="field-guestTotalErrorsOnReception"><?cs var:compat_sub("guestTotalErrorsOnReception") ?></td></tr>
<tr><th scope="row">guestTotalErrorsOnTransmission</th><td id="field-guestTotalErrorsOnTransmission"><?cs var:compat_sub("guestTotalErrorsOnTransmission") ?></td></tr>
<tr><th scope="row">guestTotalPacketsReceived</th><td id="field-guestTotalPacketsReceived"><?cs var:compat_sub("guestTotalPacketsReceived") ?></td></tr>
<tr><th scope="row">guestTotalPacketsTransmitted</th><td id="field-guestTotalPacketsTransmitted"><?cs var:compat_sub("guestTotalPacketsTransmitted") ?></td></tr>
<tr><th scope="row">guestVlanId</th><td id="field-guestVlanId"><?cs var:compat_sub("guestVlanId") ?></td></tr>
<tr><th scope="row">lanConnectionType</th><td id="field-lanConnectionType"><?cs var:compat_sub("lanConnectionType") ?></td></tr>
<tr><th scope="row">lanIp0</th><td id="field-lanIp0"><?cs var:compat_sub("lanIp0") ?></td></tr>
<tr><th scope="row">lanIp1</th><td id="field-lanIp1"><?cs var:compat_sub("lanIp1") ?></td></tr>
<tr><th scope="row">lanIp2</th><td id="field-lanIp2"><?cs var:compat_sub("lanIp2") ?></td></tr>
<tr><th scope="row">lanIp3</th><td id="field-lanIp3"><?cs var:compat_sub("lanIp3") ?></td></tr>
<tr><th scope="row">actualLanIp0</th><td id="field-actualLanIp0"><?cs var:compat_sub("actualLanIp0") ?></td></tr>
<tr><th scope="row">actualLanIp1</th><td id="field-actualLanIp1"><?cs var:compat_sub("actualLanIp1") ?></td></tr>
<tr><th scope="row">actualLanIp2</th><td id="field-actualLanIp2"><?cs var:compat_sub("actualLanIp2") ?></td></tr>
<tr><th scope="row">actualLanIp3</th><td id="field-actualLanIp3"><?cs var:compat_sub("actualLanIp3") ?></td></tr>
<tr><th scope="row">lanMacAddress</th><td id="field-lanMacAddress"><?cs var:compat_sub("lanMacAddress") ?></td></tr>
<tr><th scope="row">lanNetmask0</th><td id="field-lanNetmask0"><?cs var:compat_sub("lanNetmask0") ?></td></tr>
<tr><th scope="row">lanNetmask1</th><td id="field-lanNetmask1"><?cs var:compat_sub("lanNetmask1") ?></td></tr>
<tr><th scope="row">lanNetmask2</th><td id="field-lanNetmask2"><?cs var:compat_sub("lanNetmask2") ?></td></tr>
<tr><th scope="row">lanNetmask3</th><td id="field-lanNetmask3"><?cs var:compat_sub("lanNetmask3") ?></td></tr>
<tr><th scope="row">actualLanNetmask0</th><td id="field-actualLanNetmask0"><?cs var:compat_sub("actualLanNetmask0") ?></td></tr>
<tr><th scope="row">actualLanNetmask1</th><td id="field-actualLanNetmask1"><?cs var:compat_sub("actualLanNetmask1") ?></td></tr>
<tr><th scope="row">actualLanNetmask2</th><td id="field-actualLanNetmask2"><?cs var:compat_sub("actualLanNetmask2") ?></td></tr>
<tr><th scope="row">actualLanNetmask3</th><td id="field-actualLanNetmask3"><?cs var:compat_sub("actualLanNetmask3") ?></td></tr>
<tr><th scope="row">lanTotalBytesReceived</th><td id="field-lanTotalBytesReceived"><?cs var:compat_sub("lanTotalBytesReceived") ?></td></tr>
<tr><th scope="row">lanTotalBytesTransmitted</th><td id="field-lanTotalBytesTransmitted"><?cs var:compat_sub("lanTotalBytesTransmitted") ?></td></tr>
<tr><th scope="row">lanTotalErrorsOnReception</th><td id="field-lanTotalErrorsOnReception"><?cs var:compat_sub("lanTotalErrorsOnReception") ?></td></tr>
<tr><th scope="row">lanTotalErrorsOnTransmission</th><td id="field-lanTotalErrorsOnTransmission"><?cs var:compat_sub("lanTotalErrorsOnTransmission") ?></td></tr>
<tr><th scope="row">lanTotalPacketsReceived</th><td id="field-lanTotalPacketsReceived"><?cs var:compat_sub("lanTotalPacketsReceived") ?></td></tr>
<tr><th scope="row">lanTotalPacketsTransmitted</th><td id="field-lanTotalPacketsTransmitted"><?cs var:compat_sub("lanTotalPacketsTransmitted") ?></td></tr>
<tr><th scope="row">lanVlanId</th><td id="field-lanVlanId"><?cs var:compat_sub("lanVlanId") ?></td></tr>
<tr><th scope="row">stpEnabled</th><td id="field-stpEnabled"><?cs var:compat_sub("stpEnabled") ?></td></tr>
<tr><th scope="row">stpHello</th><td id="field-stpHello"><?cs var:compat_sub("stpHello") ?></td></tr>
<tr><th scope="row">stpFd</th><td id="field-stpFd"><?cs var:compat_sub("stpFd") ?></td></tr>
<tr><th scope="row">stpPriority</th><td id="field-stpPriority"><?cs var:compat_sub("stpPriority") ?></td></tr>
</table>
</section>
<section class='compat' id="section-radios">
<h2><?cs var:localize("compat.radios") ?></h2>
<table class='fields'>
<tr><th scope="row">apDetectionEnabled</th><td id="field-apDetectionEnabled"><?cs var:compat_sub("apDetectionEnabled") ?></td></tr>
<tr><th scope="row">loadBalancingEnabled</th><td id="field-loadBalancingEnabled"><?cs var:compat_sub("loadBalancingEnabled") ?></td></tr>
<tr><th scope="row">loadBalancingAdmissionControlUtilizationThreshold</th><td id="field-loadBalancingAdmissionControlUtilizationThreshold"><?cs var:compat_sub("loadBalancingAdmissionControlUtilizationThreshold") ?></td></tr>
<tr><th scope="row">loadBalancingDisassociationStationThreshold</th><td id="field-loadBalancingDisassociationStationThreshold"><?cs var:compat_sub("loadBalancingDisassociationStationThreshold") ?></td></tr>
<tr><th scope="row">loadBalancingDisassociationUtilizationThreshold</th><td id="field-loadBalancingDisassociationUtilizationThreshold"><?cs var:compat_sub("loadBalancingDisassociationUtilizationThreshold") ?></td></tr>
<tr><th scope="row">r1SuperAG</th><td id="field-r1SuperAG"><?cs var:compat_sub("r1SuperAG") ?></td></tr>
<tr><th scope="row">r1ActualChannel</th><td id="field-r1ActualChannel"><?cs var:compat_sub("r1ActualChannel") ?></td></tr>
<tr><th scope="row">r1BeaconInterval</th><td id="field-r1BeaconInterval"><?cs var:compat_sub("r1BeaconInterval") ?></td></tr>
<tr><th scope="row">r1Channel</th><td id="field-r1Channel"><?cs var:compat_sub("r1Channel") ?></td></tr>
<tr><th scope="row">r1FragmThreshold</th><td id="field-r1FragmThreshold"><?cs var:compat_sub("r1FragmThreshold") ?></td></tr>
<tr><th scope="row">r1Freq</th><td id="field-r1Freq"><?cs var:compat_sub("r1Freq") ?></td></tr>
<tr><th scope="row">r1Mode</th><td id="field-r1Mode"><?cs var:compat_sub("r1Mode") ?></td></tr>
<tr><th scope="row">r1RadioStatus</th><td id="field-r1RadioStatus"><?cs var:compat_sub("r1RadioStatus") ?></td></tr>
<tr><th scope="row">r1RtsThreshold</th><td id="field-r1RtsThreshold"><?cs var:compat_sub("r1RtsThreshold") ?></td></tr>
<tr><th scope="row">r1TxPowerAdjustment</th><td id="field-r1TxPowerAdjustment"><?cs var:compat_sub("r1TxPowerAdjustment") ?></td></tr>
<tr><th scope="row">r1b1DtimPeriod</th><td id="field-r1b1DtimPeriod"><?cs var:compat_sub("r1b1DtimPeriod") ?></td></tr>
<tr><th scope="row">r1b1MacAddress</th><td id="field-r1b1MacAddress"><?cs var:compat_sub("r1b1MacAddress") ?></td></tr>
<tr><th scope="row">r1b1MaxStations</th><td id="field-r1b1MaxStations"><?cs var:compat_sub("r1b1MaxStations") ?></td></tr>
<tr><th scope="row">r1b1s1Ssid</th><td id="field-r1b1s1Ssid"><?cs var:compat_sub("r1b1s1Ssid") ?></td></tr>
<tr><th scope="row">r1b1s1TotalBytesReceived</th><td id="field-r1b1s1TotalBytesReceived"><?cs var:compat_sub("r1b1s1TotalBytesReceived") ?></td></tr>
<tr><th scope="row">r1b1s1TotalBytesTransmitted</th><td id="field-r1b1s1TotalBytesTransmitted"><?cs var:compat_sub("r1b1s1TotalBytesTransmitted") ?></td></tr>
<tr><th scope="row">r1b1s1TotalErrorsOnReception</th><td id="field-r1b1s1TotalErrorsOnReception"><?cs var:compat_sub("r1b1s1TotalErrorsOnReception") ?></td></tr>
<tr><th scope="row">r1b1s1TotalErrorsOnTransmission</th><td id="field-r1b1s1TotalErrorsOnTransmission"><?cs var:compat_sub("r1b1s1TotalErrorsOnTransmission") ?></td></tr>
<tr><th scope="row">r1b1s1TotalPacketsReceived</th><td id="field-r1b1s1TotalPacketsReceived"><?cs var:compat_sub("r1b1s1TotalPacketsReceived") ?></td></tr>
<tr><th scope="row">r1b1s1TotalPacketsTransmitted</th><td id="field-r1b1s1TotalPacketsTransmitted"><?cs var:compat_sub("r1b1s1TotalPacketsTransmitted") ?></td></tr>
<tr><th scope="row">r1b2DtimPeriod</th><td id="field-r1b2DtimPeriod"><?cs var:compat_sub("r1b2DtimPeriod") ?></td></tr>
<tr><th scope="row">r1b2MacAddress</th><td id="field-r1b2MacAddress"><?cs var:compat_sub("r1b2MacAddress") ?></td></tr>
<tr><th scope="row">r1b2MaxStations</th><td id="field-r1b2MaxStations"><?cs var:compat_sub("r1b2MaxStations") ?></td></tr>
<tr><th scope="row">r1b2s1Ssid</th><td id="field-r1b2s1Ssid"><?cs var:compat_sub("r1b2s1Ssid") ?></td></tr>
<tr><th scope="row">r1b2s1TotalBytesReceived</th><td id="field-r1b2s1TotalBytesReceived"><?cs var:compat_sub("r1b2s1TotalBytesReceived") ?></td></tr>
<tr><th scope="row">r1b2s1TotalBytesTransmitted</th><td id="field-r1b2s1TotalBytesTransmitted"><?cs var:compat_sub("r1b2s1TotalBytesTransmitted") ?></td></tr>
<tr><th scope="row">r1b2s1TotalErrorsOnReception</th><td id="field-r1b2s1TotalErrorsOnReception"><?cs var:compat_sub("r1b2s1TotalErrorsOnReception") ?></td></tr>
<tr><th scope="row">r1b2s1TotalErrorsOnTransmission</th><td id="field-r1b2s1TotalErrorsOnTransmission"><?cs var:compat_sub("r1b2s1TotalErrorsOnTransmission") ?></td></tr>
<tr><th scope="row">r1b2s1TotalPacketsReceived</th><td id="field-r1b2s1TotalPacketsReceived"><?cs var:compat_sub("r1b2s1TotalPacketsReceived") ?></td></tr>
<tr><th scope="row">r1b2s1TotalPacketsTransmitted</th><td id="field-r1b2s1TotalPacketsTransmitted"><?cs var:compat_sub("r1b2s1TotalPacketsTransmitted") ?></td></tr>
<tr><th scope="row">r2SuperAG</th><td id="field-r2SuperAG"><?cs var:compat_sub("r2SuperAG") ?></td></tr>
<tr><th scope="row">r2ActualChannel</th><td id="field-r2ActualChannel"><?cs var:compat_sub("r2ActualChannel") ?></td></tr>
<tr><th scope="row">r2BeaconInterval</th><td id="field-r2BeaconInterval"><?cs var:compat_sub("r2BeaconInterval") ?></td></tr>
<tr><th scope="row">r2Channel</th><td id="field-r2Channel"><?cs var:compat_sub("r2Channel") ?></td></tr>
<tr><th scope="row">r2FragmThreshold</th><td id="field-r2FragmThreshold"><?cs var:compat_sub("r2FragmThreshold") ?></td></tr>
<tr><th scope="row">r2Freq</th><td id="field-r2Freq"><?cs var:compat_sub("r2Freq") ?></td></tr>
<tr><th scope="row">r2Mode</th><td id="field-r2Mode"><?cs var:compat_sub("r2Mode") ?></td></tr>
<tr><th scope="row">r2RadioStatus</th><td id="field-r2RadioStatus"><?cs var:compat_sub("r2RadioStatus") ?></td></tr>
<tr><th scope="row">r2RtsThreshold</th><td id="field-r2RtsThreshold"><?cs var:compat_sub("r2RtsThreshold") ?></td></tr>
<tr><th scope="row">r2TxPowerAdjustment</th><td id="field-r2TxPowerAdjustment"><?cs var:compat_sub("r2TxPowerAdjustment") ?></td></tr>
<tr><th scope="row">r2b1DtimPeriod</th><td id="field-r2b1DtimPeriod"><?cs var:compat_sub("r2b1DtimPeriod") ?></td></tr>
<tr><th scope="row">r2b1MacAddress</th><td id="field-r2b1MacAddress"><?cs var:compat_sub("r2b1MacAddress") ?></td></tr>
<tr><th scope="row">r2b1MaxStations</th><td id="field-r2b1MaxStations"><?cs var:compat_sub("r2b1MaxStations") ?></td></tr>
<tr><th scope="row">r2b1s1Ssid</th><td id="field-r2b1s1Ssid"><?cs var:compat_sub("r2b1s1Ssid") ?></td></tr>
<tr><th scope="row">r2b1s1TotalBytesReceived</th><td id="field-r2b1s1TotalBytesReceived"><?cs var:compat_sub("r2b1s1TotalBytesReceived") ?></td></tr>
<tr><th scope="row">r2b1s1TotalBytesTransmitted</th><td id="field-r2b1s1TotalBytesTransmitted"><?cs var:compat_sub("r2b1s1TotalBytesTransmitted") ?></td></tr>
<tr><th scope="row">r2b1s1TotalErrorsOnReception</th><td id="field-r2b1s1TotalErrorsOnReception"><?cs var:compat_sub("r2b1s1TotalErrorsOnReception") ?></td></tr>
<tr><th scope="row">r2b1s1TotalErrorsOnTransmission</th><td id="field-r2b1s1TotalErrorsOnTransmission"><?cs var:compat_sub("r2b1s1TotalErrorsOnTransmission") ?></td></tr>
<tr><th scope="row">r2b1s1TotalPacketsReceived</th><td id="field-r2b1s1TotalPacketsReceived"><?cs var:compat_sub("r2b1s1TotalPacketsReceived") ?></td></tr>
<tr><th scope="row">r2b1s1TotalPacketsTransmitted</th><td id="field-r2b1s1TotalPacketsTransmitted"><?cs var:compat_sub("r2b1s1TotalPacketsTransmitted") ?></td></tr>
<tr><th scope="row">r2b2DtimPeriod</th><td id="field-r2b2DtimPeriod"><?cs var:compat_sub("r2b2DtimPeriod") ?></td></tr>
<tr><th scope="row">r2b2MacAddress</th><td id="field-r2b2MacAddress"><?cs var:compat_sub("r2b2MacAddress") ?></td></tr>
<tr><th scope="row">r2b2MaxStations</th><td id="field-r2b2MaxStations"><?cs var:compat_sub("r2b2MaxStations") ?></td></tr>
<tr><th scope="row">r2b2s1Ssid</th><td id="field-r2b2s1Ssid"><?cs var:compat_sub("r2b2s1Ssid") ?></td></tr>
<tr><th scope="row">r2b2s1TotalBytesReceived</th><td id="field-r2b2s1TotalBytesReceived"><?cs var:compat_sub("r2b2s1TotalBytesReceived") ?></td></tr>
<tr><th scope="row">r2b2s1TotalBytesTransmitted</th><td id="field-r2b2s1TotalBytesTransmitted"><?cs var:compat_sub("r2b2s1TotalBytesTransmitted") ?></td></tr>
<tr><th scope="row">r2b2s1TotalErrorsOnReception</th><td id="field-r2b2s1TotalErrorsOnReception"><?cs var:compat_sub("r2b2s1TotalErrorsOnReception") ?></td></tr>
<tr><th scope="row">r2b2s1TotalErrorsOnTransmission</th><td id="field-r2b2s1TotalErrorsOnTransmission"><?cs var:compat_sub("r2b2s1TotalErrorsOnTransmission") ?></td></tr>
<tr><th scope="row">r2b2s1TotalPacketsReceived</th><td id="field-r2b2s1TotalPacketsReceived"><?cs var:compat_sub("r2b2s1TotalPacketsReceived") ?></td></tr>
<tr><th scope="row">r2b2s1TotalPacketsTransmitted</th><td id="field-r2b2s1TotalPacketsTransmitted"><?cs var:compat_sub("r2b2s1TotalPacketsTransmitted") ?></td></tr>
<tr><th scope="row">ieee80211aChannels</th><td id="field-ieee80211aChannels"><?cs var:compat_sub("ieee80211aChannels") ?></td></tr>
<tr><th scope="row">ieee80211bChannels</th><td id="field-ieee80211bChannels"><?cs var:compat_sub("ieee80211bChannels") ?></td></tr>
<tr><th scope="row">ieee80211gChannels</th><td id="field-ieee80211gChannels"><?cs var:compat_sub("ieee80211gChannels") ?></td></tr>
<tr><th scope="row">AtherosTurboChannels</th><td id="field-AtherosTurboChannels"><?cs var:compat_sub("AtherosTurboChannels") ?></td></tr>
<tr><th scope="row">AtherosDynTurboChannels</th><td id="field-AtherosDynTurboChannels"><?cs var:compat_sub("AtherosDynTurboChannels") ?></td></tr>
<tr><th scope="row">AtherosTurboGChannels</th><td id="field-AtherosTurboGChannels"><?cs var:compat_sub("AtherosTurboGChannels") ?></td></tr>
<tr><th scope="row">AtherosDynTurboGChannels</th><td id="field-AtherosDynTurboGChannels"><?cs var:compat_sub("AtherosDynTurboGChannels") ?></td></tr>
<tr><th scope="row">dot11dEnabled</th><td id="field-dot11dEnabled"><?cs var:compat_sub("dot11dEnabled") ?></td></tr>
<tr><th scope="row">stationIsolationEnabled</th><td id="field-stationIsolationEnabled"><?cs var:compat_sub("stationIsolationEnabled") ?></td></tr>
</table>
</section>
<section class='compat' id="section-queues">
<h2><?cs var:localize("compat.queues") ?></h2>
<table class='fields'>
<tr><th scope="row">txQueueData0Aifs</th><td id="field-txQueueData0Aifs"><?cs var:compat_sub("txQueueData0Aifs") ?></td></tr>
<tr><th scope="row">txQueueData0Burst</th><td id="field-txQueueData0Burst"><?cs var:compat_sub("txQueueData0Burst") ?></td></tr>
<tr><th scope="row">txQueueData0Cwmax</th><td id="field-txQueueData0Cwmax"><?cs var:compat_sub("txQueueData0Cwmax") ?></td></tr>
<tr><th scope="row">txQueueData0Cwmin</th><td id="field-txQueueData0Cwmin"><?cs var:compat_sub("txQueueData0Cwmin") ?></td></tr>
<tr><th scope="row">txQueueData1Aifs</th><td id="field-txQueueData1Aifs"><?cs var:compat_sub("txQueueData1Aifs") ?></td></tr>
<tr><th scope="row">txQueueData1Burst</th><td id="field-txQueueData1Burst"><?cs var:compat_sub("txQueueData1Burst") ?></td></tr>
<tr><th scope="row">txQueueData1Cwmax</th><td id="field-txQueueData1Cwmax"><?cs var:compat_sub("txQueueData1Cwmax") ?></td></tr>
<tr><th scope="row">txQueueData1Cwmin</th><td id="field-txQueueData1Cwmin"><?cs var:compat_sub("txQueueData1Cwmin") ?></td></tr>
<tr><th scope="row">txQueueData2Aifs</th><td id="field-txQueueData2Aifs"><?cs var:compat_sub("txQueueData2Aifs") ?></td></tr>
<tr><th scope="row">txQueueData2Burst</th><td id="field-txQueueData2Burst"><?cs var:compat_sub("txQueueData2Burst") ?></td></tr>
<tr><th scope="row">txQueueData2Cwmax</th><td id="field-txQueueData2Cwmax"><?cs var:compat_sub("txQueueData2Cwmax") ?></td></tr>
<tr><th scope="row">txQueueData2Cwmin</th><td id="field-txQueueData2Cwmin"><?cs var:compat_sub("txQueueData2Cwmin") ?></td></tr>
<tr><th scope="row">txQueueData3Aifs</th><td id="field-txQueueData3Aifs"><?cs var:compat_sub("txQueueData3Aifs") ?></td></tr>
<tr><th scope="row">txQueueData3Burst</th><td id="field-txQueueData3Burst"><?cs var:compat_sub("txQueueData3Burst") ?></td></tr>
<tr><th scope="row">txQueueData3Cwmax</th><td id="field-txQueueData3Cwmax"><?cs var:compat_sub("txQueueData3Cwmax") ?></td></tr>
<tr><th scope="row">txQueueData3Cwmin</th><td id="field-txQueueData3Cwmin"><?cs var:compat_sub("txQueueData3Cwmin") ?></td></tr>
<tr><th scope="row">wmeEnabled</th><td id="field-wmeEnabled"><?cs var:compat_sub("wmeEnabled") ?></td></tr>
<tr><th scope="row">wmeQueueData0Aifs</th><td id="field-wmeQueueData0Aifs"><?cs var:compat_sub("wmeQueueData0Aifs") ?></td></tr>
<tr><th scope="row">wmeQueueData0Cwmax</th><td id="field-wmeQueueData0Cwmax"><?cs var:compat_sub("wmeQueueData0Cwmax") ?></td></tr>
<tr><th scope="row">wmeQueueData0Cwmin</th><td id="field-wmeQueueData0Cwmin"><?cs var:compat_sub("wmeQueueData0Cwmin") ?></td></tr>
<tr><th scope="row">wmeQueueData0TxopLimit</th><td id="field-wmeQueueData0TxopLimit"><?cs var:compat_sub("wmeQueueData0TxopLimit") ?></td></tr>
<tr><th scope="row">wmeQueueData0Acm</th><td id="field-wmeQueueData0Acm"><?cs var:compat_sub("wmeQueueData0Acm") ?></td></tr>
<tr><th scope="row">wmeQueueData1Acm</th><td id="field-wmeQueueData1Acm"><?cs var:compat_sub("wmeQueueData1Acm") ?></td></tr>
<tr><th scope="row">wmeQueueData2Acm</th><td id="field-wmeQueueData2Acm"><?cs var:compat_sub("wmeQueueData2Acm") ?></td></tr>
<tr><th scope="row">wmeQueueData3Acm</th><td id="field-wmeQueueData3Acm"><?cs var:compat_sub("wmeQueueData3Acm") ?></td></tr>
<tr><th scope="row">wmeQueueData1Aifs</th><td id="field-wmeQueueData1Aifs"><?cs var:compat_sub("wmeQueueData1Aifs") ?></td></tr>
<tr><th scope="row">wmeQueueData1Cwmax</th><td id="field-wmeQueueData1Cwmax"><?cs var:compat_sub("wmeQueueData1Cwmax") ?></td></tr>
<tr><th scope="row">wmeQueueData1Cwmin</th><td id="field-wmeQueueData1Cwmin"><?cs var:compat_sub("wmeQueueData1Cwmin") ?></td></tr>
<tr><th scope="row">wmeQueueData1TxopLimit</th><td id="field-wmeQueueData1TxopLimit"><?cs var:compat_sub("wmeQueueData1TxopLimit") ?></td></tr>
<tr><th scope="row">wmeQueueData2Aifs</th><td id="field-wmeQueueData2Aifs"><?cs var:compat_sub("wmeQueueData2Aifs") ?></td></tr>
<tr><th scope="row">wmeQueueData2Cwmax</th><td id="field-wmeQueueData2Cwmax"><?cs var:compat_sub("wmeQueueData2Cwmax") ?></td></tr>
<tr><th scope="row">wmeQueueData2Cwmin</th><td id="field-wmeQueueData2Cwmin"><?cs var:compat_sub("wmeQueueData2Cwmin") ?></td></tr>
<tr><th scope="row">wmeQueueData2TxopLimit</th><td id="field-wmeQueueData2TxopLimit"><?cs var:compat_sub("wmeQueueData2TxopLimit") ?></td></tr>
<tr><th scope="row">wmeQueueData3Aifs</th><td id="field-wmeQueueData3Aifs"><?cs var:compat_sub("wmeQueueData3Aifs") ?></td></tr>
<tr><th scope="row">wmeQueueData3Cwmax</th><td id="field-wmeQueueData3Cwmax"><?cs var:compat_sub("wmeQueueData3Cwmax") ?></td></tr>
<tr><th scope="row">wmeQueueData3Cwmin</th><td id="field-wmeQueueData3Cwmin"><?cs var:compat_sub("wmeQueueData3Cwmin") ?></td></tr>
<tr><th scope="row">wmeQueueData3TxopLimit</th><td id="field-wmeQueueData3TxopLimit"><?cs var:compat_sub("wmeQueueData3TxopLimit") ?></td></tr>
<tr><th scope="row">wmeWifiNoackTestEnabled</th><td id="field-wmeWifiNoackTestEnabled"><?cs var:compat_sub("wmeWifiNoackTestEnabled") ?></td></tr>
</table>
</section>
<section class='compat' id="section-security">
<h2><?cs var:localize("compat.security") ?></h2>
<table class='fields'>
<tr><th scope="row">macFilterEnabled</th><td id="field-macFilterEnabled"><?cs var:compat_sub("macFilterEnabled") ?></td></tr>
<tr><th scope="row">internalBlockBroadcasts</th><td id="field-internalBlockBroadcasts"><?cs var:compat_sub("internalBlockBroadcasts") ?></td></tr>
<tr><th scope="row">securityMode</th><td id="field-securityMode"><?cs var:compat_sub("securityMode") ?></td></tr>
<tr><th scope="row">wepTransferKeyIndex</th><td id="field-wepTransferKeyIndex"><?cs var:compat_sub("wepTransferKeyIndex") ?></td></tr>
<tr><th scope="row">wepKeyLength</th><td id="field-wepKeyLength"><?cs var:compat_sub("wepKeyLength") ?></td></tr>
<tr><th scope="row">useAsciiWepKeys</th><td id="field-useAsciiWepKeys"><?cs var:compat_sub("useAsciiWepKeys") ?></td></tr>
<tr><th scope="row">wepKey1</th><td id="field-wepKey1"><?cs var:compat_sub("wepKey1") ?></td></tr>
<tr><th scope="row">wepKey2</th><td id="field-wepKey2"><?cs var:compat_sub("wepKey2") ?></td></tr>
<tr><th scope="row">wepKey3</th><td id="field-wepKey3"><?cs var:compat_sub("wepKey3") ?></td></tr>
<tr><th scope="row">wepKey4</th><td id="field-wepKey4"><?cs var:compat_sub("wepKey4") ?></td></tr>
<tr><th scope="row">authAlgs</th><td id="field-authAlgs"><?cs var:compat_sub("authAlgs") ?></td></tr>
<tr><th scope="row">wpaPairwiseCipher</th><td id="field-wpaPairwiseCipher"><?cs var:compat_sub("wpaPairwiseCipher") ?></td></tr>
<tr><th scope="row">wpaPskKey</th><td id="field-wpaPskKey"><?cs var:compat_sub("wpaPskKey") ?></td></tr>
<tr><th scope="row">wpa2Clients</th><td id="field-wpa2Clients"><?cs var:compat_sub("wpa2Clients") ?></td></tr>
<tr><th scope="row">wpa2PreAuth</th><td id="field-wpa2PreAuth"><?cs var:compat_sub("wpa2PreAuth") ?></td></tr>
<tr><th scope="row">authServer</th><td id="field-authServer"><?cs var:compat_sub("authServer") ?></td></tr>
<tr><th scope="row">radiusIp0</th><td id="field-radiusIp0"><?cs var:compat_sub("radiusIp0") ?></td></tr>
<tr><th scope="row">radiusIp1</th><td id="field-radiusIp1"><?cs var:compat_sub("radiusIp1") ?></td></tr>
<tr><th scope="row">radiusIp2</th><td id="field-radiusIp2"><?cs var:compat_sub("radiusIp2") ?></td></tr>
<tr><th scope="row">radiusIp3</th><td id="field-radiusIp3"><?cs var:compat_sub("radiusIp3") ?></td></tr>
<tr><th scope="row">radiusKey</th><td id="field-radiusKey"><?cs var:compat_sub("radiusKey") ?></td></tr>
<tr><th scope="row">radiusAcctEnabled</th><td id="field-radiusAcctEnabled"><?cs var:compat_sub("radiusAcctEnabled") ?></td></tr>
<tr><th scope="row">allowNonWpaClients</th><td id="field-allowNonWpaClients"><?cs var:compat_sub("allowNonWpaClients") ?></td></tr>
</table>
</section>
<section class='compat' id="section-vwn">
<h2><?cs var:localize("compat.vwn") ?></h2>
<table class='fields'>
<tr><th scope="row">virtualWirelessNetworksEnabled</th><td id="field-virtualWirelessNetworksEnabled"><?cs var:compat_sub("virtualWirelessNetworksEnabled") ?></td></tr>
<tr><th scope="row">vwn1Status</th><td id="field-vwn1Status"><?cs var:compat_sub("vwn1Status") ?></td></tr>
<tr><th scope="row">vwn1Ssid</th><td id="field-vwn1Ssid"><?cs var:compat_sub("vwn1Ssid") ?></td></tr>
<tr><th scope="row">vwn1VlanId</th><td id="field-vwn1VlanId"><?cs var:compat_sub("vwn1VlanId") ?></td></tr>
<tr><th scope="row">vwn1BlockBroadcasts</th><td id="field-vwn1BlockBroadcasts"><?cs var:compat_sub("vwn1BlockBroadcasts") ?></td></tr>
<tr><th scope="row">vwn1securityMode</th><td id="field-vwn1securityMode"><?cs var:compat_sub("vwn1securityMode") ?></td></tr>
<tr><th scope="row">vwn1wepTransferKeyIndex</th><td id="field-vwn1wepTransferKeyIndex"><?cs var:compat_sub("vwn1wepTransferKeyIndex") ?></td></tr>
<tr><th scope="row">vwn1wepKeyLength</th><td id="field-vwn1wepKeyLength"><?cs var:compat_sub("vwn1wepKeyLength") ?></td></tr>
<tr><th scope="row">vwn1useAsciiWepKeys</th><td id="field-vwn1useAsciiWepKeys"><?cs var:compat_sub("vwn1useAsciiWepKeys") ?></td></tr>
<tr><th scope="row">vwn1wepKey1</th><td id="field-vwn1wepKey1"><?cs var:compat_sub("vwn1wepKey1") ?></td></tr>
<tr><th scope="row">vwn1wepKey2</th><td id="field-vwn1wepKey2"><?cs var:compat_sub("vwn1wepKey2") ?></td></tr>
<tr><th scope="row">vwn1wepKey3</th><td id="field-vwn1wepKey3"><?cs var:compat_sub("vwn1wepKey3") ?></td></tr>
<tr><th scope="row">vwn1wepKey4</th><td id="field-vwn1wepKey4"><?cs var:compat_sub("vwn1wepKey4") ?></td></tr>
<tr><th scope="row">vwn1authAlgs</th><td id="field-vwn1authAlgs"><?cs var:compat_sub("vwn1authAlgs") ?></td></tr>
<tr><th scope="row">vwn1wpaPairwiseCipher</th><td id="field-vwn1wpaPairwiseCipher"><?cs var:compat_sub("vwn1wpaPairwiseCipher") ?></td></tr>
<tr><th scope="row">vwn1wpaPskKey</th><td id="field-vwn1wpaPskKey"><?cs var:compat_sub("vwn1wpaPskKey") ?></td></tr>
<tr><th scope="row">vwn1wpa2Clients</th><td id="field-vwn1wpa2Clients"><?cs var:compat_sub("vwn1wpa2Clients") ?></td></tr>
<tr><th scope="row">vwn1wpa2PreAuth</th><td id="field-vwn1wpa2PreAuth"><?cs var:compat_sub("vwn1wpa2PreAuth") ?></td></tr>
<tr><th scope="row">vwn1authServer</th><td id="field-vwn1authServer"><?cs var:compat_sub("vwn1authServer") ?></td></tr>
<tr><th scope="row">vwn1radiusIp0</th><td id="field-vwn1radiusIp0"><?cs var:compat_sub("vwn1radiusIp0") ?></td></tr>
<tr><th scope="row">vwn1radiusIp1</th><td id="field-vwn1radiusIp1"><?cs var:compat_sub("vwn1radiusIp1") ?></td></tr>
<tr><th scope="row">vwn1radiusIp2</th><td id="field-vwn1radiusIp2"><?cs var:compat_sub("vwn1radiusIp2") ?></td></tr>
<tr><th scope="row">vwn1radiusIp3</th><td id="field-vwn1radiusIp3"><?cs var:compat_sub("vwn1radiusIp3") ?></td></tr>
<tr><th scope="row">vwn1radiusKey</th><td id="field-vwn1radiusKey"><?cs var:compat_sub("vwn1radiusKey") ?></td></tr>
<tr><th scope="row">vwn1radiusAcctEnabled</th><td id="field-vwn1radiusAcctEnabled"><?cs var:compat_sub("vwn1radiusAcctEnabled") ?></td></tr>
<tr><th scope="row">vwn1allowNonWpaClients</th><td id="field-vwn1allowNonWpaClients"><?cs var:compat_sub("vwn1allowNonWpaClients") ?></td></tr>
<tr><th scope="row">vwn2Status</th><td id="field-vwn2Status"><?cs var:compat_sub("vwn2Status") ?></td></tr>
<tr><th scope="row">vwn2Ssid</th><td id="field-vwn2Ssid"><?cs var:compat_sub("vwn2Ssid") ?></td></tr>
<tr><th scope="row">vwn2VlanId</th><td id="field-vwn2VlanId"><?cs var:compat_sub("vwn2VlanId") ?></td></tr>
<tr><th scope="row">vwn2BlockBroadcasts</th><td id="field-vwn2BlockBroadcasts"><?cs var:compat_sub("vwn2BlockBroadcasts") ?></td></tr>
<tr><th scope="row">vwn2securityMode</th><td id="field-vwn2securityMode"><?cs var:compat_sub("vwn2securityMode") ?></td></tr>
<tr><th scope="row">vwn2wepTransferKeyIndex</th><td id="field-vwn2wepTransferKeyIndex"><?cs var:compat_sub("vwn2wepTransferKeyIndex") ?></td></tr>
<tr><th scope="row">vwn2wepKeyLength</th><td id="field-vwn2wepKeyLength"><?cs var:compat_sub("vwn2wepKeyLength") ?></td></tr>
<tr><th scope="row">vwn2useAsciiWepKeys</th><td id="field-vwn2useAsciiWepKeys"><?cs var:compat_sub("vwn2useAsciiWepKeys") ?></td></tr>
<tr><th scope="row">vwn2wepKey1</th><td id="field-vwn2wepKey1"><?cs var:compat_sub("vwn2wepKey1") ?></td></tr>
<tr><th scope="row">vwn2wepKey2</th><td id="field-vwn2wepKey2"><?cs var:compat_sub("vwn2wepKey2") ?></td></tr>
<tr><th scope="row">vwn2wepKey3</th><td id="field-vwn2wepKey3"><?cs var:compat_sub("vwn2wepKey3") ?></td></tr>
<tr><th scope="row">vwn2wepKey4</th><td id="field-vwn2wepKey4"><?cs var:compat_sub("vwn2wepKey4") ?></td></tr>
<tr><th scope="row">vwn2authAlgs</th><td id="field-vwn2authAlgs"><?cs var:compat_sub("vwn2authAlgs") ?></td></tr>
<tr><th scope="row">vwn2wpaPairwiseCipher</th><td id="field-vwn2wpaPairwiseCipher"><?cs var:compat_sub("vwn2wpaPairwiseCipher") ?></td></tr>
<tr><th scope="row">vwn2wpaPskKey</th><td id="field-vwn2wpaPskKey"><?cs var:compat_sub("vwn2wpaPskKey") ?></td></tr>
<tr><th scope="row">vwn2wpa2Clients</th><td id="field-vwn2wpa2Clients"><?cs var:compat_sub("vwn2wpa2Clients") ?></td></tr>
<tr><th scope="row">vwn2wpa2PreAuth</th><td id="field-vwn2wpa2PreAuth"><?cs var:compat_sub("vwn2wpa2PreAuth") ?></td></tr>
<tr><th scope="row">vwn2authServer</th><td id="field-vwn2authServer"><?cs var:compat_sub("vwn2authServer") ?></td></tr>
<tr><th scope="row">vwn2radiusIp0</th><td id="field-vwn2radiusIp0"><?cs var:compat_sub("vwn2radiusIp0") ?></td></tr>
<tr><th scope="row">vwn2radiusIp1</th><td id="field-vwn2radiusIp1"><?cs var:compat_sub("vwn2radiusIp1") ?></td></tr>
<tr><th scope="row">vwn2radiusIp2</th><td id="field-vwn2radiusIp2"><?cs var:compat_sub("vwn2radiusIp2") ?></td></tr>
<tr><th scope="row">vwn2radiusIp3</th><td id="field-vwn2radiusIp3"><?cs var:compat_sub("vwn2radiusIp3") ?></td></tr>
<tr><th scope="row">vwn2radiusKey</th><td id="field-vwn2radiusKey"><?cs var:compat_sub("vwn2radiusKey") ?></td></tr>
<tr><th scope="row">vwn2radiusAcctEnabled</th><td id="field-vwn2radiusAcctEnabled"><?cs var:compat_sub("vwn2radiusAcctEnabled") ?></td></tr>
<tr><th scope="row">vwn2allowNonWpaClients</th><td id="field-vwn2allowNonWpaClients"><?cs var:compat_sub("vwn2allowNonWpaClients") ?></td></tr>
</table>
</section>
<section class='compat' id="section-wds">
<h2><?cs var:localize("compat.wds") ?></h2>
<table class='fields'>
<tr><th scope="row">r1wdsLocalAddress</th><td id="field-r1wdsLocalAddress"><?cs var:compat_sub("r1wdsLocalAddress") ?></td></tr>
<tr><th scope="row">r2wdsLocalAddress</th><td id="field-r2wdsLocalAddress"><?cs var:compat_sub("r2wdsLocalAddress") ?></td></tr>
<tr><th scope="row">wdswlan0wds0Radio</th><td id="field-wdswlan0wds0Radio"><?cs var:compat_sub("wdswlan0wds0Radio") ?></td></tr>
<tr><th scope="row">wdswlan0wds0RemoteAddress</th><td id="field-wdswlan0wds0RemoteAddress"><?cs var:compat_sub("wdswlan0wds0RemoteAddress") ?></td></tr>
<tr><th scope="row">wdswlan0wds0Bridge</th><td id="field-wdswlan0wds0Bridge"><?cs var:compat_sub("wdswlan0wds0Bridge") ?></td></tr>
<tr><th scope="row">wdswlan0wds0useAsciiWepKeys</th><td id="field-wdswlan0wds0useAsciiWepKeys"><?cs var:compat_sub("wdswlan0wds0useAsciiWepKeys") ?></td></tr>
<tr><th scope="row">wdswlan0wds0WepEnabled</th><td id="field-wdswlan0wds0WepEnabled"><?cs var:compat_sub("wdswlan0wds0WepEnabled") ?></td></tr>
<tr><th scope="row">wdswlan0wds0wepKeyLength</th><td id="field-wdswlan0wds0wepKeyLength"><?cs var:compat_sub("wdswlan0wds0wepKeyLength") ?></td></tr>
<tr><th scope="row">wdswlan0wds0wepKey</th><td id="field-wdswlan0wds0wepKey"><?cs var:compat_sub("wdswlan0wds0wepKey") ?></td></tr>
<tr><th scope="row">wdswlan0wds1Radio</th><td id="field-wdswlan0wds1Radio"><?cs var:compat_sub("wdswlan0wds1Radio") ?></td></tr>
<tr><th scope="row">wdswlan0wds1RemoteAddress</th><td id="field-wdswlan0wds1RemoteAddress"><?cs var:compat_sub("wdswlan0wds1RemoteAddress") ?></td></tr>
<tr><th scope="row">wdswlan0wds1Bridge</th><td id="field-wdswlan0wds1Bridge"><?cs var:compat_sub("wdswlan0wds1Bridge") ?></td></tr>
<tr><th scope="row">wdswlan0wds1useAsciiWepKeys</th><td id="field-wdswlan0wds1useAsciiWepKeys"><?cs var:compat_sub("wdswlan0wds1useAsciiWepKeys") ?></td></tr>
<tr><th scope="row">wdswlan0wds1WepEnabled</th><td id="field-wdswlan0wds1WepEnabled"><?cs var:compat_sub("wdswlan0wds1WepEnabled") ?></td></tr>
<tr><th scope="row">wdswlan0wds1wepKeyLength</th><td id="field-wdswlan0wds1wepKeyLength"><?cs var:compat_sub("wdswlan0wds1wepKeyLength") ?></td></tr>
<tr><th scope="row">wdswlan0wds1wepKey</th><td id="field-wdswlan0wds1wepKey"><?cs var:compat_sub("wdswlan0wds1wepKey") ?></td></tr>
<tr><th scope="row">wdswlan0wds2Radio</th><td id="field-wdswlan0wds2Radio"><?cs var:compat_sub("wdswlan0wds2Radio") ?></td></tr>
<tr><th scope="row">wdswlan0wds2RemoteAddress</th><td id="field-wdswlan0wds2RemoteAddress"><?cs var:compat_sub("wdswlan0wds2RemoteAddress") ?></td></tr>
<tr><th scope="row">wdswlan0wds2Bridge</th><td id="field-wdswlan0wds2Bridge"><?cs var:compat_sub("wdswlan0wds2Bridge") ?></td></tr>
<tr><th scope="row">wdswlan0wds2useAsciiWepKeys</th><td id="field-wdswlan0wds2useAsciiWepKeys"><?cs var:compat_sub("wdswlan0wds2useAsciiWepKeys") ?></td></tr>
<tr><th scope="row">wdswlan0wds2WepEnabled</th><td id="field-wdswlan0wds2WepEnabled"><?cs var:compat_sub("wdswlan0wds2WepEnabled") ?></td></tr>
<tr><th scope="row">wdswlan0wds2wepKeyLength</th><td id="field-wdswlan0wds2wepKeyLength"><?cs var:compat_sub("wdswlan0wds2wepKeyLength") ?></td></tr>
<tr><th scope="row">wdswlan0wds2wepKey</th><td id="field-wdswlan0wds2wepKey"><?cs var:compat_sub("wdswlan0wds2wepKey") ?></td></tr>
<tr><th scope="row">wdswlan0wds3Radio</th><td id="field-wdswlan0wds3Radio"><?cs var:compat_sub("wdswlan0wds3Radio") ?></td></tr>
<tr><th scope="row">wdswlan0wds3RemoteAddress</th><td id="field-wdswlan0wds3RemoteAddress"><?cs var:compat_sub("wdswlan0wds3RemoteAddress") ?></td></tr>
<tr><th scope="row">wdswlan0wds3Bridge</th><td id="field-wdswlan0wds3Bridge"><?cs var:compat_sub("wdswlan0wds3Bridge") ?></td></tr>
<tr><th scope="row">wdswlan0wds3useAsciiWepKeys</th><td id="field-wdswlan0wds3useAsciiWepKeys"><?cs var:compat_sub("wdswlan0wds3useAsciiWepKeys") ?></td></tr>
<tr><th scope="row">wdswlan0wds3WepEnabled</th><td id="field-wdswlan0wds3WepEnabled"><?cs var:compat_sub("wdswlan0wds3WepEnabled") ?></td></tr>
<tr><th scope="row">wdswlan0wds3wepKeyLength</th><td id="field-wdswlan0wds3wepKeyLength"><?cs var:compat_sub("wdswlan0wds3wepKeyLength") ?></td></tr>
<tr><th scope="row">wdswlan0wds3wepKey</th><td id="field-wdswlan0wds3wepKey"><?cs var:compat_sub("wdswlan0wds3wepKey") ?></td></tr>
</table>
</section>
<section class='compat' id="section-tables">
<h2><?cs var:localize("compat.tables") ?></h2>
<table class='fields'>
<tr><th scope="row">apsTable</th><td id="field-apsTable"><?cs var:compat_sub("apsTable") ?></td></tr>
<tr><th scope="row">blockedUrlLogTable</th><td id="field-blockedUrlLogTable"><?cs var:compat_sub("blockedUrlLogTable") ?></td></tr>
</table>
</section>
</body>
</html>

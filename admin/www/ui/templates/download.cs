<html>
<head>
<meta name="page" content="download">
</head>
<body class='download'>
<?cs if:current_action == "activity_log" ?><?cs set:file = "webadmin?action=activity_log&download=log" ?><?cs
else ?><?cs set:file = "webadmin?action=rogue_ap&download=list" ?><?cs /if ?>
<p class='message' role='status'><?cs var:localize("tools.download_ready") ?>
<a id="download" href="<?cs var:html_escape(file) ?>" download><?cs var:localize("tools.download") ?></a></p>
<?cs if:current_action != "activity_log" && device.known_ap_list.result ?><p class='transfer'><?cs var:localize("tools.last_transfer") ?>: <span id="transfer-result"><?cs var:html_escape(device.known_ap_list.result) ?></span></p><?cs /if ?>
</body>
</html>

<html>
<head>
<meta name="page" content="time">
</head>
<body class='time'>
<h1><?cs var:localize("tools.time_title") ?></h1>
<p><?cs var:localize("tools.current_time") ?>: <span id="time-string"><?cs var:html_escape(time_string) ?></span></p>
<form class='time' method="post" action="webadmin">
<input type="hidden" name="action" value="ntp_handler">
<fieldset><legend><?cs var:localize("tools.zone") ?></legend>
<select id="time_zone" name="time_zone">
<?cs each:z = time_zones ?><option value="<?cs var:html_escape(z) ?>"<?cs if:z == device.time.zone ?> selected<?cs /if ?>><?cs var:html_escape(z) ?></option>
<?cs /each ?></select>
</fieldset>
<fieldset><legend><?cs var:localize("tools.ntp_server") ?></legend>
<label class='check'><input type="checkbox" id="useCustomNtpServer" name="useCustomNtpServer" value="1"<?cs if:device.ntp.use_default_servers == "off" ?> checked<?cs /if ?>> <?cs var:localize("tools.custom_ntp") ?></label>
<input type="text" id="customServerName" name="customServerName" maxlength="253" value="<?cs var:html_escape(device.ntp_servers_s.primary.server) ?>">
</fieldset>
<button type="submit" id="apply-time"><?cs var:localize("tools.apply") ?></button>
</form>
</body>
</html>

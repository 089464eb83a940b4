<html>
<head>
<meta name="page" content="snmp">
</head>
<body class='snmp'>
<h1><?cs var:localize("snmp.title") ?></h1>
<table class='traphosts'>
<caption><?cs var:localize("snmp.receivers") ?></caption>
<?cs each:t = device.traphost_s ?><tr><td class='trap-host'><?cs var:html_escape(t.host) ?></td><td><?cs if:t.community != "" ?><?cs var:localize("snmp.with_community") ?><?cs /if ?></td></tr>
<?cs /each ?></table>
<form class='traphost' method="post" action="webadmin">
<input type="hidden" name="action" value="snmp">
<fieldset><legend><?cs var:localize("snmp.receiver") ?></legend>
<label for="traphost-host"><?cs var:localize("snmp.host") ?></label>
<input type="text" id="traphost-host" name="traphost.host" value="<?cs var:html_escape(device.traphost.host) ?>">
<label for="traphost-community"><?cs var:localize("snmp.community") ?></label>
<input type="password" id="traphost-community" name="traphost.community" autocomplete="off" value="<?cs if:string.length(device.traphost.community) ?>@unchanged@<?cs /if ?>">
</fieldset>
<button type="submit"><?cs var:localize("snmp.apply") ?></button>
</form>
</body>
</html>
